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
phase ctest ctest --test-dir build --output-on-failure -j"$(nproc)"
if compgen -G "tests/python/test_*.py" >/dev/null; then
  phase pytest env PYTHONPATH="$PWD/build/python" /usr/bin/python3 -m pytest -q tests/python
fi
