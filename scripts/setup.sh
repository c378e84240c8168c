#!/usr/bin/env bash
# Installs, from Debian's archive only, everything the build, the tools and the tests need.
# Idempotent: a second run installs nothing new.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache git python3
    juce-modules-source libeigen3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libglu1-mesa-dev mesa-common-dev libgl1-mesa-dri
    xvfb xauth lilv-utils libsoxr-dev fonts-play
    libclang-rt-19-dev llvm-19
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
