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
  # running the GUI; Qt's translations give the stock boxes the user's language
  fonts-noto-cjk xdg-utils qt6-translations-l10n
  # the widget tests read those boxes under a Chinese locale
  locales
  # tests: a display, a real FAT volume, real audio tools and tag readers
  xvfb xauth xdotool
  dosfstools mtools libguestfs-tools linux-image-amd64
  ffmpeg libimage-exiftool-perl python3-mutagen python3
  # the Debian package: made by cpack over dpkg tools, checked by the package tests
  dpkg-dev file desktop-file-utils
)

# The Chinese locale the widget tests run under; made once, without the network.
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
    return
  fi
  if [ -f /etc/locale.gen ] && command -v locale-gen >/dev/null; then
    $sudo sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    $sudo locale-gen >/dev/null
  fi
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
  [[ $p == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
ensure_test_locale
