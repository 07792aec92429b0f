#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Idempotent: when
# everything is there it says nothing and asks no network.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format help2man
  qt6-base-dev qt6-webengine-dev libqt6opengl6-dev libgl-dev
  libtag1-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev librapidcheck-dev
  # the Windows build: cross compiler, Wine to run its tests (64-bit only), the Chinese locale
  # Wine and the widget tests take their code page from, and apt-get source for TagLib
  g++-mingw-w64-x86-64-posix wine wine64 locales
  # running the GUI; Qt's translations give the stock boxes the user's language (and the
  # Chinese one built into the program for Windows)
  fonts-noto-cjk xdg-utils qt6-translations-l10n
  # the Windows installer of the cross-built programs
  nsis
  # tests: a display, a real FAT volume, real audio tools and tag readers
  xvfb xauth xdotool
  dosfstools mtools fatsort libguestfs-tools linux-image-amd64
  ffmpeg libimage-exiftool-perl python3-mutagen python3
  # a real exFAT volume through the FUSE driver on a loop device
  exfat-fuse exfatprogs
  # the Debian package: made by cpack over dpkg tools, checked by the package tests
  dpkg-dev file desktop-file-utils
)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

# The Windows build compiles TagLib from Debian's source package: a source entry for the archive
# the system already uses, kept in a file of its own.
taglib_sources=/etc/apt/sources.list.d/cuiyu-taglib-src.sources
update_needed=false
if [ ! -f "$taglib_sources" ]; then
  archive=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  $sudo tee "$taglib_sources" >/dev/null <<EOF2
# Added by Cuiyu Sorter's scripts/install-deps.sh, only so that the Windows cross-build can build
# TagLib from the same archive (apt-get source taglib).
Types: deb-src
URIs: ${archive:-http://deb.debian.org/debian}
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF2
  update_needed=true
fi

missing=()
for p in "${packages[@]}"; do
  [[ $p == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
elif $update_needed; then
  $sudo apt-get update -qq
fi

# Wine under zh_CN.UTF-8 has code page 936, as the Chinese Windows the players' owners use.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  $sudo sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
