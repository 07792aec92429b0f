#!/usr/bin/env bash
# Installs the Windows installer silently into a fresh Wine prefix, as a user would on a clean
# machine, checks what it put where, starts the installed command-line tool, and uninstalls.
#   check-windows-installer.sh SETUP_EXE VERSION
set -euo pipefail
setup=$1 version=$2
[ -f "$setup" ] || { echo "FAIL: no installer at $setup" >&2; exit 1; }
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Wine's output goes to files: a pipe would be held open by the Wine server.
wineboot -i >"$work/wineboot.log" 2>&1
wine "$setup" /S >"$work/install.log" 2>&1
wineserver -w

folder="$WINEPREFIX/drive_c/Program Files/Cuiyu Sorter"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/翠羽电媒排序软件"
key='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CuiyuSorter]'
for file in cuiyu-sorter.exe cuiyu-order.exe uninstall.exe README.txt copyright.txt; do
  [ -f "$folder/$file" ] || fail "not installed: Program Files/Cuiyu Sorter/$file"
done
[ -f "$menu/翠羽电媒排序软件.lnk" ] || fail "no Start-menu entry for the window program"
[ -f "$menu/卸载翠羽电媒排序软件.lnk" ] || fail "no Start-menu entry for the uninstaller"
grep -qF "$key" "$WINEPREFIX/system.reg" || fail "no entry under Apps and features"

wine "C:\\Program Files\\Cuiyu Sorter\\cuiyu-order.exe" --version >"$work/version.txt" 2>&1 ||
  fail "cuiyu-order.exe --version failed: $(cat "$work/version.txt")"
grep -q "^cuiyu-order $version" "$work/version.txt" ||
  fail "cuiyu-order.exe --version said: $(cat "$work/version.txt")"

wine "C:\\Program Files\\Cuiyu Sorter\\uninstall.exe" /S >"$work/uninstall.log" 2>&1
# The uninstaller runs on from a copy of itself; the server ends when it has.
wineserver -w
[ ! -e "$folder" ] || fail "left behind: $(ls "$folder")"
[ ! -e "$menu" ] || fail "the Start-menu folder is left behind"
! grep -qF "$key" "$WINEPREFIX/system.reg" || fail "the Apps and features entry is left behind"
echo "installed, ran cuiyu-order $version, uninstalled"
