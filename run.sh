#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   ./run.sh          start Cuiyu Sorter
#   ./run.sh --demo   first make a sample card folder (real MP3, WAV and WMA files in a
#                     scrambled directory order) and start the program on it
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh release
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1   # Chromium refuses its sandbox as root
fi
args=()
if [ "${1:-}" = "--demo" ]; then
  demo=$(scripts/make-demo-card.sh)
  echo "Demo card: $demo"
  args+=("$demo")
fi
exec build/release/app/cuiyu-sorter "${args[@]}"
