#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Idempotent: when
# everything is there it says nothing and asks no network.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format help2man
  qt6-base-dev qt6-webengine-dev libqt6opengl6-dev libgl-dev
  libtag1-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  # windows-only sources are compile-checked with the cross compiler
  g++-mingw-w64-x86-64-posix
  # Qt's own texts in Chinese, built into the program
  qt6-translations-l10n
  # the Windows installer of the cross-built programs
  nsis
  # running the GUI
  fonts-noto-cjk xdg-utils
  # tests: a display, a real FAT volume, real audio tools and tag readers
  xvfb xauth xdotool
  dosfstools mtools libguestfs-tools linux-image-amd64
  ffmpeg libimage-exiftool-perl python3-mutagen python3
  # the Debian package: made by cpack over dpkg tools, checked by the package tests
  dpkg-dev file desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  [[ $p == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
