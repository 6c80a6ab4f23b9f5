#!/usr/bin/env bash
# Installs every Debian package Harrowind needs to build, test and run.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang libclang-rt-14-dev lld
  zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev libfreetype-dev
  libogg-dev libvorbis-dev libtheora-dev libpgf-dev liblz4-dev
  libpugixml-dev libloki-dev libsdl2-dev libx11-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  xvfb xauth
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip
  fonts-dejavu-core
  clang-format
  python3
  lua5.4 # bench/run-script-bench.sh compares the script machine with python3 and lua5.4
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
