#!/usr/bin/env bash
# Compiles the Windows-only platform sources, and the WMA tag unit (which must build next to
# windows.h), with the mingw-w64 cross compiler, so that code that can only run on Windows at
# least builds warning-free here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
# TagLib's headers are plain C++; they are lent from the host, without the host's other headers.
taglib=$(mktemp -d)
trap 'rm -rf "$taglib"' EXIT
ln -s "$(pkg-config --variable=includedir taglib)/taglib" "$taglib/taglib"
for source in platform/WindowsFileSystem.cpp platform/CodePage.cpp platform/Text.cpp \
              platform/ErrorText.cpp platform/ErrorKind.cpp platform/Checksum.cpp platform/CardCase.cpp \
              platform/WindowsStandardStreams.cpp platform/WindowsPinyinCollation.cpp \
              tracklist/DriveDetection.cpp tags/TemporaryFile.cpp tags/wma/WMATagLibrary.cpp \
              tags/wma/WMMetadataEditor.cpp tags/wma/AsfFile.cpp tags/wma/AsfHeaderCheck.cpp; do
  "$cxx" -std=c++20 -Wall -Wextra -Werror -c -o /dev/null -I"$root" -isystem "$taglib" \
    "$root/$source"
  echo "compiled for Windows: $source"
done
