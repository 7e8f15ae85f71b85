#!/usr/bin/env bash
# Builds the libFuzzer targets of the image decoders and runs each for a while.
#   tests/fuzz/run.sh [seconds per format] [format ...]      (default: 120 s; png jpeg tiff bmp)
# The format ovimg fuzzes the reader of the multi-image container's stored form, the format code
# the barcode readers and 2-D code decoders (their sources instrumented too), the format label the
# reader of annotation label documents, wkt the geometry library's WKT reader, runs the region run
# codings, model the shape model's stored form with a search (the matching sources instrumented)
# and archive the input archive over every archivable type (the serialize sources instrumented);
# mattiff is the TIFF decoder of matrices inside archives (its seeds are those of tiff, its kept
# failures go to tests/fuzz/regressions/mattiff/).  The round-trip targets rt-label, rt-wkt,
# rt-runs, rt-ovimg and rt-archive build a value of the form from each input, write it, read it
# back and write it again (and pass the input to the form's reader check); their seeds are those
# of the form's reader target, their kept failures go to tests/fuzz/regressions/rt-<form>/.
# Every target: png jpeg tiff bmp ovimg code label wkt runs model archive mattiff
#               rt-label rt-wkt rt-runs rt-ovimg rt-archive.
# Needs clang with libFuzzer (libclang-rt-*-dev).  Targets and working corpora go to build-fuzz/;
# the seed corpus (tiny files) is tests/fuzz/corpus/<format>/.  Crashes are written to
# build-fuzz/crash-<format>-* (units slower than a second to build-fuzz/crash-<format>-slow-unit-*);
# each found one becomes a file under tests/fuzz/regressions/, which the C++ tests decode.
# FUZZ_LIMITS=default runs the image decoders (png jpeg tiff bmp) with the library's own pixel
# limit instead of the fuzzers' 2^20, which hides files of a few bytes that claim a huge image;
# their targets, corpora and crashes are named <format>-default.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build-fuzz
seconds=${1:-120}
shift || true
formats=("${@:-png jpeg tiff bmp}")
read -r -a formats <<<"${formats[*]}"
mkdir -p "$out"

# The codec sources are compiled here with the fuzzer's coverage and the sanitizers; the rest of
# the library comes from the main build's libovix.so (the objects here take precedence).
build=${MERIDEX_BUILD_DIR:-$root/build}
[[ -e $build/lib/libovix.so ]] || { echo "no $build/lib/libovix.so: build the library first"; exit 1; }
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
       -I"$root/ovix/include" -I"$root/ovix" -I"$root/geometry/include" -I/usr/include/eigen3)
libs=(-L"$build/lib" -Wl,-rpath,"$build/lib" -lovix -lgeometry -lpng -ljpeg -ltiff -lz)
# instrument PREFIX SOURCE...: compiles each source (again only when it changed) into
# $out/PREFIXname.o with the fuzzer's coverage and the sanitizers; the objects go to `built`.
instrument() {
  local prefix=$1 src obj
  shift
  built=()
  for src in "$@"; do
    obj=$out/$prefix$(basename "$src" .cpp).o
    if [[ ! -e $obj || $src -nt $obj ]]; then clang++ "${flags[@]}" -c "$src" -o "$obj"; fi
    built+=("$obj")
  done
}
instrument "" "$root"/ovix/imgcodecs/*.cpp
objs=("${built[@]}")

declare -A code=([png]=1 [jpeg]=2 [tiff]=3 [bmp]=4)
for f in "${formats[@]}"; do
  if [[ $f == code ]]; then
    bin=$out/code_fuzz
    instrument "code_" "$root"/ovix/code/*.cpp "$root"/ovix/code/detail/*.cpp
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/code_fuzz.cpp" \
      "${built[@]}" "${libs[@]}" -lZXing -o "$bin"
  elif [[ $f == rt-* ]]; then
    # The sources of the form instrumented, as for its reader target.
    form=${f#rt-}
    bin=$out/roundtrip_${form}_fuzz
    declare -A rt=([label]=1 [wkt]=2 [runs]=3 [ovimg]=4 [archive]=5)
    case $form in
      label) srcs=("$root"/ovix/region/label.cpp) ;;
      wkt) srcs=("$root"/geometry/serialize/wkt.cpp) ;;
      runs) srcs=("$root"/ovix/region/*.cpp "$root"/ovix/engine/runs/*.cpp) ;;
      ovimg) srcs=("$root"/ovix/imgcodecs/*.cpp) ;;
      archive) srcs=("$root"/ovix/serialize/*.cpp) ;;
      *) echo "unknown form $form"; exit 1 ;;
    esac
    instrument "${f}_" "${srcs[@]}"
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" -DROUNDTRIP_FORM="${rt[$form]}" "$root/tests/fuzz/roundtrip_fuzz.cpp" \
      "${built[@]}" "${libs[@]}" -o "$bin"
  elif [[ $f == label ]]; then
    bin=$out/label_fuzz
    clang++ "${flags[@]}" -c "$root/ovix/region/label.cpp" -o "$out/label.o"
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/label_fuzz.cpp" "$out/label.o" \
      "${libs[@]}" -o "$bin"
  elif [[ $f == wkt || $f == runs ]]; then
    # The reader's sources instrumented: the WKT module, or the run-length sets and regions.
    bin=$out/${f}_fuzz
    if [[ $f == wkt ]]; then srcs=("$root"/geometry/serialize/wkt.cpp); else srcs=("$root"/ovix/region/*.cpp "$root"/ovix/engine/runs/*.cpp); fi
    instrument "${f}_" "${srcs[@]}"
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/${f}_fuzz.cpp" "${built[@]}" "${libs[@]}" \
      -o "$bin"
  elif [[ $f == model ]]; then
    bin=$out/model_fuzz
    instrument "match_" "$root"/ovix/match/template_*.cpp
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/model_fuzz.cpp" "${built[@]}" "${libs[@]}" \
      -o "$bin"
  elif [[ $f == archive ]]; then
    bin=$out/archive_fuzz
    instrument "serialize_" "$root"/ovix/serialize/*.cpp
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/archive_fuzz.cpp" "${built[@]}" "${libs[@]}" \
      -o "$bin"
  elif [[ $f == mattiff ]]; then
    bin=$out/mattiff_fuzz
    instrument "serialize_" "$root"/ovix/serialize/mat_tiff.cpp
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/tiff_fuzz.cpp" "${built[@]}" "${libs[@]}" \
      -o "$bin"
  elif [[ $f == ovimg ]]; then
    bin=$out/ovimage_fuzz
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "$root/tests/fuzz/ovimage_fuzz.cpp" \
      "${objs[@]}" "${libs[@]}" -o "$bin"
  else
    bin=$out/imdecode_${f}_fuzz
    defines=(-DFUZZ_FORMAT="${code[$f]}")
    if [[ ${FUZZ_LIMITS:-} == default ]]; then bin=$out/imdecode_${f}_default_fuzz; defines+=(-DFUZZ_DEFAULT_LIMITS); fi
    clang++ "${flags[@]/fuzzer-no-link/fuzzer}" "${defines[@]}" "$root/tests/fuzz/imdecode_fuzz.cpp" \
      "${objs[@]}" "${libs[@]}" -o "$bin"
  fi
  # The working corpus and the crashes of a decoder run at the default limits keep their own names.
  name=$f
  [[ ${FUZZ_LIMITS:-} == default && -n ${code[$f]:-} ]] && name=$f-default
  mkdir -p "$out/corpus-$name"
  shopt -s nullglob
  regressions=("$root"/tests/fuzz/regressions/*.* "$root"/tests/fuzz/regressions/"$f"/*)
  shopt -u nullglob
  if (( ${#regressions[@]} )); then "$bin" "${regressions[@]}" >/dev/null 2>&1 || { echo "$f: a regression fails"; exit 1; }; fi
  seeds=$root/tests/fuzz/corpus/$f
  [[ $f == mattiff ]] && seeds=$root/tests/fuzz/corpus/tiff
  [[ $f == rt-* ]] && seeds=$root/tests/fuzz/corpus/${f#rt-}
  echo "== $name: ${seconds}s"
  "$bin" -max_total_time="$seconds" -timeout=10 -report_slow_units=1 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/crash-$name-" "$out/corpus-$name" "$seeds" 2>&1 |
    grep -E "DONE +cov|stat::|Slowest unit|ERROR|SUMMARY|Test unit written" || true
done
