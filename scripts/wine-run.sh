#!/usr/bin/env bash
# Runs Windows programs of the cross-build under Wine, in a prefix of their own:
#   wine-run.sh PREFIX --boot             makes the prefix afresh and starts its Wine server
#   wine-run.sh PREFIX --stop             stops that server
#   wine-run.sh PREFIX PROGRAM [ARGS...]  runs PROGRAM (booting the prefix first if it is missing)
# The locale is zh_CN.UTF-8 unless CUIYU_WINE_LOCALE names another: Wine takes the ANSI code
# page (936) from it, as a Chinese Windows has it.
#
# Wine's helper processes (wineserver, services.exe, ...) outlive the program and inherit its
# standard streams; a caller that reads a pipe to its end (CTest, "| grep") would wait for them
# for ever. So nothing of Wine's gets the caller's streams: the program writes into files, which
# are copied out once it has ended.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX --boot|--stop|PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1; shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64
export LC_ALL=${CUIYU_WINE_LOCALE:-zh_CN.UTF-8}
# No Mono or Gecko installer prompts: nothing here needs .NET or the HTML engine.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

booted() {
  [ -f "$prefix/drive_c/windows/system32/kernel32.dll" ]
}

stop() {
  if [ -d "$prefix" ]; then
    "$wineserver" -k </dev/null >/dev/null 2>&1
    "$wineserver" -w </dev/null >/dev/null 2>&1
  fi
  return 0
}

boot() {
  stop  # a server left from an earlier run would write into the prefix being removed
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # The server first, persistent: the tests do not each pay for its start. It leaves for the
  # background by itself.
  "$wineserver" -p </dev/null >"$prefix.boot.log" 2>&1 || return 1
  # Without 32-bit Wine (not needed here) wineboot fails on the syswow64 helpers and says so in
  # its exit status; the 64-bit prefix is made all the same. Its system folder tells.
  wine wineboot -i </dev/null >>"$prefix.boot.log" 2>&1
  if ! booted; then
    echo "wine-run: wineboot made no prefix, see $prefix.boot.log" >&2
    return 1
  fi
}

case $1 in
  --boot)
    boot
    exit
    ;;
  --stop)
    stop
    exit
    ;;
esac

if ! booted; then
  boot || exit 1
fi
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
wine "$@" >"$output/stdout" 2>"$output/stderr"
status=$?
cat "$output/stdout"
cat "$output/stderr" >&2
exit $status
