#!/usr/bin/env bash
# The listing as a user meets it: `cuiyu-order list` as a whole process (start-up, loading and
# output included) against the floor, a program that only reads the folder and the last 128 bytes
# of each file (../shared/perf/baseline_list.c), on cards of 1,000 and 10,000 MP3s in memory.
# CPU time (user + system), so that other work on the machine does not count. Prints ratios; it
# is run by hand and never gates anything.
#   bench/listing/measure-listing.sh [CUIYU_ORDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
perf=${CUIYU_PERF_DIR:-$root/../../shared/perf}
[ -d "$perf" ] || perf=/work/shared/perf
cli=${1:-$root/build/release/cli/cuiyu-order}
runs=${2:-15}
work=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/baseline_list" "$perf/baseline_list.c"

# CPU seconds of `runs` runs of the command, output discarded.
cpu_seconds() {
  local TIMEFORMAT='%U %S' t
  t=$( { time (for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done) ; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, p, " "); printf "%.4f", p[1] + p[2] }'
}

for n in 1000 10000; do
  card="$work/card$n"
  "$perf/make_card.sh" "$card" "$n" >/dev/null
  "$cli" list "$card" >/dev/null  # warm the caches for both
  base=$(cpu_seconds "$work/baseline_list" "$card")
  ours=$(cpu_seconds "$cli" list "$card")
  awk -v n="$n" -v b="$base" -v o="$ours" -v r="$runs" 'BEGIN {
    printf "%6d tracks: baseline %.2f ms, cuiyu-order list %.2f ms CPU per run: %.2fx\n",
           n, 1000 * b / r, 1000 * o / r, o / b }'
done
