#!/usr/bin/env bash
# Configures and builds one of the project's build trees:
#   release  build/release: optimised GUI and command-line tool (what ./run.sh starts)
#   test     build/asan (clang, AddressSanitizer + UBSan, core/CLI/FAT/fuzz tests) and
#            build/gui (the widget tests), joined under build/test for one CTest run, with
#            build/windows
#   windows  build/windows: cuiyu-order.exe and the core test suites for 64-bit Windows, cross-
#            built with mingw-w64; the tests run under Wine (label windows)
#   windows-gui  build/windows-gui: cuiyu-sorter.exe, its window tests (under Wine) and its
#            installer, against a static Qt for Windows (scripts/build-qt-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "${1:-release}" in
  release)
    configure_and_build build/release -DCMAKE_BUILD_TYPE=Release -DCUIYU_BUILD_GUI=ON
    ;;
  test)
    CC=clang CXX=clang++ configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug \
      -DCUIYU_BUILD_GUI=OFF -DCUIYU_BUILD_TESTS=ON -DCUIYU_SANITIZE=ON -DCUIYU_FUZZ=ON
    configure_and_build build/gui -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUIYU_BUILD_GUI=ON \
      -DCUIYU_BUILD_TESTS=ON -DCUIYU_UNIT_TESTS=OFF -DCUIYU_BENCH=ON
    # After build/asan: its cuiyu-order is what the Windows end-to-end test compares with.
    "$0" windows
    mkdir -p build/test
    # CTest reads the three trees' tests as one suite.
    printf 'subdirs("../asan" "../gui" "../windows")\n' > build/test/CTestTestfile.cmake
    ;;
  windows)
    scripts/build-windows-deps.sh
    configure_and_build build/windows -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Debug -DCUIYU_BUILD_GUI=OFF -DCUIYU_BUILD_TESTS=ON
    ;;
  windows-gui)
    # The window program for Windows, its window tests (run under Wine) and its installer, against
    # a static Qt built once from Debian's source (scripts/build-qt-windows.sh; ~40 minutes the
    # first time). Qt's toolchain file loads the project's own after its own settings.
    scripts/build-windows-deps.sh
    qt=$(scripts/build-qt-windows.sh)
    configure_and_build build/windows-gui -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
      -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCUIYU_BUILD_GUI=ON -DCUIYU_WEB_ENGINE=OFF \
      -DCUIYU_BUILD_TESTS=ON -DCUIYU_UNIT_TESTS=OFF
    ;;
  *)
    echo "usage: $0 [release|test|windows|windows-gui]" >&2
    exit 2
    ;;
esac
