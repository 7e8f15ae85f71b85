#!/usr/bin/env bash
# Sets up, builds and runs every test: the C++ tests through ctest, the Python tests through pytest.
# With MERIDEX_PHASE_TIMES=FILE, each phase appends "NAME WALL USER SYSTEM" (seconds) to FILE
# (scripts/measure-ci.sh reads them).
set -euo pipefail
cd "$(dirname "$0")/.."
phase() {
  if [ -n "${MERIDEX_PHASE_TIMES:-}" ]; then
    /usr/bin/time -a -o "$MERIDEX_PHASE_TIMES" -f "$1 %e %U %S" "${@:2}"
  else
    "${@:2}"
  fi
}
# The benchmarks are not tests: they are built by scripts/build.sh, not here.
phase build env MERIDEX_BUILD_BENCH=OFF bash scripts/build.sh
# pytest runs beside ctest: it keeps one core busy, and ctest leaves cores idle at its tail, so on
# a small machine the two together take little more than ctest alone.  Its report follows ctest's.
pytest_status=0
pytest_pid=""
if compgen -G "tests/python/test_*.py" >/dev/null; then
  phase pytest env PYTHONPATH="$PWD/build/python" /usr/bin/python3 -m pytest -q tests/python \
    >build/pytest.log 2>&1 &
  pytest_pid=$!
fi
ctest_status=0
phase ctest ctest --test-dir build --output-on-failure -j"$(nproc)" || ctest_status=$?
if [ -n "$pytest_pid" ]; then
  wait "$pytest_pid" || pytest_status=$?
  cat build/pytest.log
fi
if [ "$ctest_status" -ne 0 ] || [ "$pytest_status" -ne 0 ]; then
  echo "run-tests: ctest status $ctest_status, pytest status $pytest_status" >&2
  exit 1
fi
