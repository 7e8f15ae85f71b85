#!/usr/bin/env bash
# Measures `.ci/run` as CI meets it: a fresh clone of the current commit in a temporary folder,
# an empty ccache, the run pinned to two cores.  Prints the wall and CPU seconds of the build
# (set-up included), ctest and pytest.  On a machine busy with other work the wall times are
# pessimistic; CPU / cores estimates the wall time on idle cores.
#
# Usage: scripts/measure-ci.sh [CPU_LIST]     (default 0,1; as taskset -c takes it)
# MEASURE_CI_KEEP=1 keeps the temporary folder; MEASURE_CI_ORACLES=DIR copies an unpacked oracle
# folder (build/oracles) into the clone instead of downloading it.
set -euo pipefail
cpus="${1:-0,1}"
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$repo" rev-parse HEAD)"
work="$(mktemp -d "${TMPDIR:-/tmp}/measure-ci.XXXXXX")"
if [ -z "${MEASURE_CI_KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; fi

git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q "$commit"
if [ -n "${MEASURE_CI_ORACLES:-}" ]; then
  mkdir -p "$work/src/build" && cp -a "$MEASURE_CI_ORACLES" "$work/src/build/oracles"
fi
times="$work/phases"
: >"$times"
status=0
(
  cd "$work/src"
  export CCACHE_DIR="$work/ccache" MERIDEX_PHASE_TIMES="$times"
  exec taskset -c "$cpus" /usr/bin/time -o "$work/total" -f "total %e %U %S" .ci/run
) >"$work/log" 2>&1 || status=$?

cores="$(taskset -c "$cpus" nproc)"
echo "commit $commit on CPUs $cpus ($cores cores); log: $work/log"
awk -v cores="$cores" '
  NF == 4 { cpu = $3 + $4; printf "%-7s %7.0f s wall %7.0f s CPU  (CPU/%d cores: %6.0f s)\n", $1, $2, cpu, cores, cpu / cores }
' "$times" "$work/total"
if [ "$status" -ne 0 ]; then
  echo ".ci/run failed (status $status); the last lines of its log:"
  tail -n 30 "$work/log"
  MEASURE_CI_KEEP=1
  trap - EXIT
fi
exit "$status"
