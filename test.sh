#!/usr/bin/env bash
# Installs what is missing, builds the test trees and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh test
exec ctest --test-dir build/test --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
