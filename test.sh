#!/usr/bin/env bash
# Installs what is missing, builds the test trees and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh test
# The window for Windows needs a Qt built for Windows, about 40 minutes of building the first
# time: its tests run only where that Qt is built already, so a fresh machine stays quick.
if scripts/build-qt-windows.sh --check; then
  scripts/build.sh windows-gui
  printf 'subdirs("../windows-gui")\n' >> build/test/CTestTestfile.cmake
else
  echo "test.sh: SKIPPED the window tests for Windows: no Qt for Windows in" \
    "$(scripts/build-qt-windows.sh --print) (scripts/build-qt-windows.sh builds it, about 40" \
    "minutes; later runs then include them)"
fi
exec ctest --test-dir build/test --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
