#!/usr/bin/env bash
# Configures and builds everything into build/ (libraries, Python module, tests, benchmarks).
# MERIDEX_BUILD_BENCH=OFF leaves the benchmarks out (the test run does).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
# Let ccache share results between checkouts in different folders.
# The test programs' precompiled header is cacheable when ccache may ignore its time macros.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DMERIDEX_WARNINGS_AS_ERRORS=ON -DMERIDEX_BUILD_BENCH="${MERIDEX_BUILD_BENCH:-ON}"
cmake --build build
