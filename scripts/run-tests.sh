#!/usr/bin/env bash
# Sets up, builds and runs every test: the C++ tests through ctest, the Python tests through pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
if compgen -G "tests/python/test_*.py" >/dev/null; then
  PYTHONPATH="$PWD/build/python" /usr/bin/python3 -m pytest -q tests/python
fi
