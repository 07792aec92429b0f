#!/usr/bin/env bash
# Runs a QtTest program of the Windows build under Wine (scripts/wine-run.sh), on Qt's offscreen
# platform, and prints its report:
#   wine-qttest.sh PREFIX PROGRAM [ARGS...]
# Wine hands no QT_* variable of the environment to a Windows program, so the platform goes on
# the command line. A QtTest program that has no console sends its report to the debugger rather
# than to its standard output, so the report goes into a file, printed once the program has ended.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1 program=$2
shift 2
report=$(mktemp --suffix=.txt)
trap 'rm -f "$report"' EXIT
"$(dirname "$0")/wine-run.sh" "$prefix" "$program" -platform offscreen \
  -o "Z:${report//\//\\},txt" "$@"
status=$?
cat "$report"
exit $status
