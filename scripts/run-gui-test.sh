#!/usr/bin/env bash
# Runs one widget test: offscreen, or on a private Xvfb display where it needs a real one
# (QtWebEngine's Chromium renders only there). As root Chromium needs its sandbox off.
set -euo pipefail
mode=$1; shift
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu --disable-background-networking --disable-component-update --no-first-run}"
export LIBGL_ALWAYS_SOFTWARE=1
if [ "$mode" = offscreen ]; then
  export QT_QPA_PLATFORM=offscreen
  exec "$@"
fi
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
