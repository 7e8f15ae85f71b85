#!/usr/bin/env bash
# Compiles every C++ source of the project with -fsyntax-only at -O0, once with g++ and once with
# clang++, warnings as errors: the cheap check that a Debug build and a clang build still compile
# (at -O0 some intrinsics are macros, and clang has warnings and limits of its own).  Templates
# are instantiated, so what fails here fails in a build; no object is written and nothing links.
#
# Usage: scripts/check-builds.sh [-jN]     (default: -j of the number of cores)
#        MERIDEX_CHECK_COMPILERS="clang" scripts/check-builds.sh     (one compiler only)
# Configures build-check-gcc/ and build-check-clang/ (compile_commands.json only, plus the two
# generated sources the library and a test compile) and lists every source that fails, with its
# first errors.  The SWIG-generated wrappers are not ours and are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${1:--j$(nproc)}"
jobs="${jobs#-j}"
status=0
start=$(date +%s)

for compiler in ${MERIDEX_CHECK_COMPILERS:-gcc clang}; do
  case $compiler in
    gcc) cc=gcc cxx=g++ ;;
    clang) cc=clang cxx=clang++ ;;
    *) echo "check-builds: unknown compiler $compiler (gcc or clang)" >&2; exit 2 ;;
  esac
  if ! command -v "$cxx" >/dev/null; then
    echo "check-builds: $cxx not found" >&2
    status=1
    continue
  fi
  build="build-check-$compiler"
  mkdir -p "$build"
  CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DMERIDEX_WARNINGS_AS_ERRORS=ON -DMERIDEX_BUILD_BENCH=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3 >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
  # The generated sources, by their own commands alone (not the targets they hang on).
  for generated in ovix/generated/hershey_glyphs.inc tests/registered_constants_test.cpp; do
    (set -o pipefail; ninja -C "$build" -t commands -s "$generated" | sh)
  done
  mkdir -p "$build/check"
  rm -f "$build"/check/*.fail
  # One line per source: the directory, then the command made syntax-only at -O0 (no output file,
  # no precompiled header: its header is included instead).
  /usr/bin/python3 - "$build" >"$build/check/commands" <<'EOF'
import json, os, shlex, sys
build = sys.argv[1]
root = os.getcwd()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = entry["file"]
    name = os.path.basename(path)
    if "_wrap" in name or name.startswith("cmake_pch"):
        continue
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if a == "-Xclang" and i + 1 < len(args) and args[i + 1] == "-include-pch":
            i += 4
            continue
        if a == "-Xclang" and i + 3 < len(args) and args[i + 1] == "-include":
            out += ["-include", args[i + 3]]
            i += 4
            continue
        if a in ("-Winvalid-pch", "-fpch-instantiate-templates", "-MD", "-MMD") or \
                (a.startswith("-O") and len(a) <= 3):
            i += 1
            continue
        out.append(a)
        i += 1
    out[1:1] = ["-O0", "-fsyntax-only"]
    print(shlex.quote(entry["directory"]), " ".join(shlex.quote(a) for a in out))
EOF
  count=$(wc -l <"$build/check/commands")
  # Each failing source leaves its messages in check/N.fail.
  awk '{print NR, $0}' "$build/check/commands" |
    xargs -P "$jobs" -L 1 sh -c 'n=$1; dir=$2; shift 2; cd "$dir" && "$@" >"$0/check/$n.log" 2>&1 || mv "$0/check/$n.log" "$0/check/$n.fail"; rm -f "$0/check/$n.log"' "$PWD/$build" || true
  failed=$(find "$build/check" -name '*.fail' | wc -l)
  echo "check-builds: $cxx -O0 -fsyntax-only: $((count - failed)) of $count sources compile"
  if [ "$failed" -ne 0 ]; then
    status=1
    for f in "$build"/check/*.fail; do
      n=$(basename "$f" .fail)
      echo "--- $(sed -n "${n}p" "$build/check/commands" | grep -o '[^ ]*$')" >&2
      grep -m 5 'error' "$f" >&2 || head -5 "$f" >&2
    done
  fi
done
echo "check-builds: $(( $(date +%s) - start )) s"
exit $status
