#!/usr/bin/env bash
# Builds the library and its C++ tests once per runtime CPU target, each build with every
# CPU-dispatched loop compiled for that target alone (OVIX_CPU_TARGET), and runs the ovix tests on
# each target this machine has: the code the loader would pick on other CPUs is tested here too.
# Usage: scripts/test-cpu-targets.sh [target ...]   (default: default avx2 x86-64-v4)
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=${JOBS:-5}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(default avx2 x86-64-v4)
has() { grep -qw "$1" /proc/cpuinfo; }
for t in "${targets[@]}"; do
  case $t in
    default) ;;
    avx2) has avx2 || { echo "skipping $t: not on this CPU"; continue; } ;;
    x86-64-v4) has avx512bw && has avx512vl && has avx512dq || { echo "skipping $t: not on this CPU"; continue; } ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  dir=build-cpu-$t
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3 \
    -DOVIX_CPU_TARGET="$t" -DMERIDEX_BUILD_PYTHON=OFF -DMERIDEX_BUILD_BENCH=OFF
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j4 --output-on-failure
done
