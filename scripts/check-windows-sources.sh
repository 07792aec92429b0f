#!/usr/bin/env bash
# Compiles the Windows-only platform sources with the mingw-w64 cross compiler, so that code
# that can only run on Windows at least builds warning-free here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
for source in platform/WindowsFileSystem.cpp platform/CodePage.cpp platform/Text.cpp platform/ErrorText.cpp \
              tracklist/DriveDetection.cpp; do
  "$cxx" -std=c++20 -Wall -Wextra -Werror -c -o /dev/null -I"$root" "$root/$source"
  echo "compiled for Windows: $source"
done
