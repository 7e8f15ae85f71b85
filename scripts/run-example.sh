#!/usr/bin/env bash
# Sets up, builds and runs the examples.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/bin/geometry_example
if [ -f build/python/pyovix.py ]; then
  PYTHONPATH="$PWD/build/python" /usr/bin/python3 examples/example.py
  PYTHONPATH="$PWD/build/python" /usr/bin/python3 examples/pipeline.py build
fi
