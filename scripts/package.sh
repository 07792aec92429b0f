#!/usr/bin/env bash
# Builds the Debian package: configures an optimised tree build/package with the GUI, builds it,
# runs cpack and prints the .deb's path (the only line on standard output):
#   scripts/package.sh && apt install ./build/package/*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh >&2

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
