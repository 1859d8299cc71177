#!/usr/bin/env bash
# Installs the Debian packages the build, the asset generator and the tests need.
# Runs apt-get only when something is missing, so repeated `make test` stays quick.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libpng-dev libfreetype-dev
  fonts-dejavu-core
  libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libasound2-dev
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev
  libvorbis-dev libogg-dev libmp3lame-dev
  espeak-ng xdg-utils
  emscripten node-acorn chromium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests run on Node and npm; a Node that brings its own npm needs no other.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
