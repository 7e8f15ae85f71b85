#!/usr/bin/env bash
# Builds the libFuzzer targets of the image decoders and runs each for a while.
#   tests/fuzz/run.sh [seconds per format] [format ...]      (default: 120 s; png jpeg tiff bmp)
# Needs clang with libFuzzer (libclang-rt-*-dev).  Targets and working corpora go to build-fuzz/;
# the seed corpus (tiny files) is tests/fuzz/corpus/<format>/.  Crashes are written to
# build-fuzz/crash-<format>-*; each found one becomes a file under tests/fuzz/regressions/, which
# the C++ tests decode.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-fuzz
seconds=${1:-120}
shift || true
formats=("${@:-png jpeg tiff bmp}")
read -r -a formats <<<"${formats[*]}"
mkdir -p "$out"

flags=(-std=c++17 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/ovix/include" -I"$root/ovix" -I"$root/geometry/include" -I/usr/include/eigen3 -fopenmp)
objs=()
for src in "$root"/ovix/core/{allocator,exceptions,mat,mat_bytes,mat_expr,mat_fill,mat_growth,mat_lock,mat_region,parallel,types}.cpp \
           "$root"/ovix/imgcodecs/*.cpp; do
  obj=$out/$(basename "$src" .cpp).o
  if [[ ! -e $obj || $src -nt $obj ]]; then clang++ "${flags[@]}" -c "$src" -o "$obj"; fi
  objs+=("$obj")
done

declare -A code=([png]=1 [jpeg]=2 [tiff]=3 [bmp]=4)
for f in "${formats[@]}"; do
  bin=$out/imdecode_${f}_fuzz
  clang++ "${flags[@]/fuzzer-no-link/fuzzer}" -DFUZZ_FORMAT="${code[$f]}" "$root/tests/fuzz/imdecode_fuzz.cpp" \
    "${objs[@]}" -lpng -ljpeg -ltiff -lz -o "$bin"
  mkdir -p "$out/corpus-$f"
  regressions=("$root"/tests/fuzz/regressions/*)
  if [[ -e ${regressions[0]} ]]; then "$bin" "${regressions[@]}" >/dev/null 2>&1 || { echo "$f: a regression fails"; exit 1; }; fi
  echo "== $f: ${seconds}s"
  "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/crash-$f-" "$out/corpus-$f" "$root/tests/fuzz/corpus/$f" 2>&1 |
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Test unit written" || true
done
