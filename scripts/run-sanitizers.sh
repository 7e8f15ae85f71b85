#!/usr/bin/env bash
# Builds the libraries, the Python module and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then runs ctest (leaks checked) and pytest (the
# module loaded into Debian's python with the sanitizer runtimes preloaded).  Fails on any report.
#
# Usage: scripts/run-sanitizers.sh [-jN]     (default -j2)
# Needs the packages of scripts/setup-deps.sh; run scripts/build.sh once first on a new machine.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${1:--j2}"
build=build-asan
logs="$build/sanitizer-logs"
python=/usr/bin/python3

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"

start=$(date +%s)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Sanitize \
  -DCMAKE_C_FLAGS_SANITIZE="$flags" \
  -DCMAKE_CXX_FLAGS_SANITIZE="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS_SANITIZE="-fsanitize=address,undefined" \
  -DMERIDEX_BUILD_BENCH=OFF -DMERIDEX_WARNINGS_AS_ERRORS=ON \
  -DPython3_EXECUTABLE="$python"
ninja -C "$build" "$jobs"
built=$(date +%s)
mkdir -p "$logs"

# Every report ends the process that makes it; the logs are searched as well, so that a report in
# a child process whose failure a test tolerated still fails the run.
common="halt_on_error=1:abort_on_error=1:log_path=$PWD/$logs/report"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$PWD/$logs/report"
rm -f "$logs"/report.*

status=0
ASAN_OPTIONS="$common:detect_leaks=1:detect_stack_use_after_return=1" \
  ctest --test-dir "$build" --output-on-failure -j2 || status=1
tested=$(date +%s)

# Python's own allocator would hide its objects from the sanitizer; the interpreter's leaks at
# exit are not ours to judge.
asan_runtime=$(gcc -print-file-name=libasan.so)
ubsan_runtime=$(gcc -print-file-name=libubsan.so)
LD_PRELOAD="$asan_runtime:$ubsan_runtime" PYTHONMALLOC=malloc \
  ASAN_OPTIONS="$common:detect_leaks=0" \
  PYTHONPATH="$PWD/$build/python" "$python" -m pytest -q -p no:cacheprovider tests/python || status=1
finished=$(date +%s)

if compgen -G "$logs/report.*" >/dev/null; then
  echo "sanitizer reports:" >&2
  cat "$logs"/report.* >&2
  status=1
fi
echo "build $((built - start)) s, ctest $((tested - built)) s, pytest $((finished - tested)) s"
exit $status
