#!/usr/bin/env bash
# Redraws the pictures in app/resources/: the button pictures and the program icon, then the help
# picture (which renders the real main window, so it runs on a private Xvfb display).
#   tools/make-help-picture/make-help-picture.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-help-picture}
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target make-help-picture
tool=$build/make-help-picture
resources=$root/app/resources
QT_QPA_PLATFORM=offscreen "$tool" pictures "$resources"
# The pictures are resources of the window layer: build once more so the help picture's main
# window shows them.
cmake --build "$build" --target make-help-picture
export QTWEBENGINE_DISABLE_SANDBOX=1 LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --no-first-run"
# No site to reach: the banner shows the built-in page.
settings=$(mktemp -d)
trap 'rm -rf "$settings"' EXIT
mkdir -p "$settings/Cuiyu"
printf '[Online]\nSiteAddress=http://127.0.0.1:9\n' >"$settings/Cuiyu/cuiyu-sorter.ini"
# The demo card's tracks fill the list.
card=$(CUIYU_DEMO_CARD=$settings/card "$root/scripts/make-demo-card.sh")
XDG_CONFIG_HOME=$settings xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$tool" help "$resources/help.jpg" "$card"
echo "wrote $resources/help.jpg"
