#!/usr/bin/env bash
# The window program for Windows as a user starts it: `cuiyu-sorter.exe FOLDER` under Wine, in a
# Chinese locale, on a display of its own (Xvfb), with a card folder whose name and tracks are
# Chinese. The window must come up and stay up; its screenshot is kept for a look by eye (it is
# compared with nothing). The listing's rows themselves are checked by the window tests that run
# under Wine.
#   check-windows-startup.sh EXE DEMO_CARD OUTPUT_DIR
set -euo pipefail
exe=$1 demo=$2 output=$3
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEARCH=win64 LC_ALL=zh_CN.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/program.log" ] && tail -n 20 "$work/program.log" >&2
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it to the pipe.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 30 number <&"$displayfd" || fail "Xvfb did not start"
export DISPLAY=":$number"

# Wine's output goes to files: a pipe would be held open by the Wine server.
wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot failed"
# Chinese text needs a CJK font Wine can see: Noto Sans CJK in the prefix's Fonts folder.
ln -s /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc \
  "$WINEPREFIX/drive_c/windows/Fonts/NotoSansCJK-Regular.ttc"

card="$work/翠羽卡片"
cp -r "$demo" "$card"
wine "$exe" "Z:${card//\//\\}" >"$work/program.log" 2>&1 &
program=$!

# The main window, by its title, within a minute (the first start of a prefix is slow).
window=$(timeout 60 xdotool search --sync --onlyvisible --name '翠羽电媒排序软件 V1.1' 2>/dev/null |
  head -n1) || true
[ -n "$window" ] || fail "no window titled 翠羽电媒排序软件 V1.1 appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The client area is 725 x 588; a frame Wine draws itself may come around it.
[ "$WIDTH" -ge 725 ] && [ "$HEIGHT" -ge 588 ] || fail "the window is ${WIDTH}x$HEIGHT, smaller than 725x588"
# Time to list the card and draw; then it must still be running.
sleep 5
kill -0 "$program" 2>/dev/null || fail "the program ended on its own"

mkdir -p "$output"
ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 \
  "$output/windows-startup.png" || fail "no screenshot"
echo "window shown; screenshot in $output/windows-startup.png"
