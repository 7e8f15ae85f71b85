#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache
  libboost1.81-dev libcereal-dev libssl-dev libeigen3-dev
  libfreetype-dev fonts-dejavu-core hershey-fonts-data
  swig python3-dev python3-numpy python3-pytest
  libgtest-dev libgmock-dev libbenchmark-dev
)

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
