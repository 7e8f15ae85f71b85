#!/usr/bin/env bash
# The finders' held-out suites over four builds in one run: the suites' scripts compare two older
# builds (B8C, B96) and one current build (CUR) with scikit-image's canny + ransac way; this runs
# each script twice, CUR the build of a checkout before a change (BEFORE) and then this
# checkout's build, so that every figure of one report comes from the same machine state (without
# BEFORE, this checkout's build alone).
#   SUITES=<folder of the suites> B8C=<module> B96=<module> [BEFORE=<checkout>] \
#       bash bench/finders_suites.sh [h1 scale, default 1]
# A module is a folder holding pyovix.py and _pyovix*.so; a checkout's is its build/python.
set -euo pipefail
cd "$(dirname "$0")/.."
: "${SUITES:?set SUITES to the folder of the finder suites}" "${B8C:?}" "${B96:?}"
scale="${1:-1}"
oracles="$PWD/build/oracles"
export B8C B96 ORACLES="$oracles/usr/lib/python3/dist-packages"
finders="$SUITES/finders"
sweep="$SUITES/sweep"
for project in ${BEFORE:+"$BEFORE"} "$PWD"; do
  echo "######## CUR = $project"
  export CUR="$project/build/python"
  /usr/bin/python3 "$finders/h1_cairo_shapes.py" "$scale"
  /usr/bin/python3 "$finders/h3_refusal.py"
  for s in "$finders"/r0[123478]_*.py; do
    echo "#### $(basename "$s")"
    /usr/bin/python3 "$s"
  done
  # These two load one build, from the path.
  for s in findline_rocket_refused finder_short_band; do
    echo "#### $s.py"
    PYTHONPATH="$CUR:$ORACLES" /usr/bin/python3 "$finders/$s.py"
  done
  for s in few_calipers pair_few_calipers sharp_edges_refused small_disc_radius ellipse_held_orientation; do
    echo "#### $s.py"
    # One script failing (a module it needs missing) leaves the others to run.
    PROJECT="$project" BUILD=build ORACLES="$oracles" bash "$sweep/run.sh" "$sweep/$s.py" || echo "(exit $?)"
  done
done
