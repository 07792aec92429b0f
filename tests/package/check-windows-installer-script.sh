#!/usr/bin/env bash
# The Windows installer's NSIS script compiles without a warning: checked on every run, since the
# installer itself is made only where the Qt for Windows is built. Empty files stand in for the
# programs; what the installer does is checked by check-windows-installer.sh.
#   check-windows-installer-script.sh NSI_SCRIPT ICON VERSION
set -euo pipefail
script=$1 icon=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in cuiyu-sorter.exe cuiyu-order.exe README.txt copyright.txt; do
  : >"$work/$file"
done
cp "$icon" "$work/cuiyu-sorter.ico"
makensis -V2 -WX -DVERSION="$version" -DSTAGE="$work" -DOUTFILE="$work/cuiyu-sorter-setup.exe" \
  "$script"
file "$work/cuiyu-sorter-setup.exe" | grep -q 'PE32+ executable (GUI) x86-64' ||
  { echo "FAIL: not a 64-bit Windows program: $(file "$work/cuiyu-sorter-setup.exe")" >&2; exit 1; }
