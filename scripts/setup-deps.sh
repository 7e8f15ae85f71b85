#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache
  libboost1.81-dev libcereal-dev libssl-dev libeigen3-dev libtiff-dev
  libfreetype-dev fonts-dejavu-core hershey-fonts-data
  swig python3-dev python3-numpy python3-pytest
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev zlib1g-dev
  libkissfft-dev libx11-dev xvfb xauth
  libzxing-dev
  libceres-dev
  # encoders and the peer decoder of the code tests and benchmark
  zint dmtx-utils python3-qrcode python3-pyzbar python3-shapely
)
# The peer of the image kernels benchmark (linked by bench/kernels_bench only); a build without
# the benchmarks (MERIDEX_BUILD_BENCH=OFF, as the test run builds) does not need it.
if [ "${MERIDEX_BUILD_BENCH:-ON}" != OFF ]; then
  packages+=(pkg-config libvips-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Boost 1.81 replaces 1.74's development package (and the libboost-dev that pulls it in); both
# install the same headers, so 1.74's goes in the same transaction.
removed=()
for p in libboost-dev libboost1.74-dev; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    removed+=("$p-")
  fi
done

if ((${#missing[@]} + ${#removed[@]})); then
  echo "Installing: ${missing[*]}${removed:+; removing: ${removed[*]%-}}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" "${removed[@]}"
fi

# Test oracles: scipy and scikit-image. Debian's python3-scipy depends on pythran, a build-time
# compiler that pulls in Boost 1.74's headers, which conflict with 1.81's; scipy does not use it at
# run time. So their packages are unpacked into build/oracles (added to sys.path by the Python
# tests' conftest.py) and only their run-time libraries are installed.
oracle_runtime=(libblas3 liblapack3 libgfortran5 liblbfgsb0 python3-pil python3-numpy)
oracle_packages=(python3-scipy python3-skimage python3-skimage-lib python3-pywt python3-imageio
  python3-tifffile python3-networkx python3-lazy-loader python3-decorator)
oracles="$(cd "$(dirname "$0")/.." && pwd)/build/oracles"
missing=()
for p in "${oracle_runtime[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ! -f "$oracles/.complete" ]; then
  rm -rf "$oracles" && mkdir -p "$oracles/debs"
  (cd "$oracles/debs" && apt-get download -qq "${oracle_packages[@]}" 2>&1 | grep -v "unsandboxed" || true)
  for deb in "$oracles"/debs/*.deb; do dpkg -x "$deb" "$oracles"; done
  rm -rf "$oracles/debs"
  touch "$oracles/.complete"
fi
