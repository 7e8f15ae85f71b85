#!/usr/bin/env bash
# Configures and builds everything into build/ (libraries, Python module, tests, benchmarks).
# MERIDEX_BUILD_BENCH=OFF leaves the benchmarks out (the test run does).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DMERIDEX_BUILD_BENCH="${MERIDEX_BUILD_BENCH:-ON}"
cmake --build build
