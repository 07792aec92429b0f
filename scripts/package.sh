#!/usr/bin/env bash
# Builds the Debian package: configures an optimised tree build/package with the GUI, builds it,
# runs cpack and prints the .deb's path (the only line on standard output):
#   scripts/package.sh && apt install ./build/package/*.deb
# or the Windows installer, from the cross-built tree build/windows-gui (NSIS; both programs into
# Program Files, a Start-menu entry, an uninstaller; /S installs silently):
#   scripts/package.sh windows    prints the path of cuiyu-sorter-setup.exe
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2

if [ "${1:-deb}" = windows ]; then
  scripts/build.sh windows-gui >&2
  cmake --build build/windows-gui --target windows-setup >&2
  realpath build/windows-gui/cuiyu-sorter-setup.exe
  exit 0
fi

dir=build/package
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCUIYU_BUILD_GUI=ON \
  -DCUIYU_BUILD_TESTS=OFF >&2
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" >&2
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >&2)
debs=("$dir"/*.deb)
if [ ! -f "${debs[0]}" ]; then
  echo "cpack made no package" >&2
  exit 1
fi
realpath "${debs[0]}"
