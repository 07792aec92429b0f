#!/usr/bin/env bash
# The listing as a user meets it: `cuiyu-order list` as a whole process (start-up, loading and
# output included) against the floor, a program that only reads the folder and the last 128 bytes
# of each file (../shared/perf/baseline_list.c), on cards of 1,000 and 10,000 MP3s in memory.
# CPU time (user + system) of each run as a process of its own, runs of the two alternating; the
# medians and the least of each (other work on the machine slows runs in bursts). Prints ratios; it is run by hand
# and never gates anything.
#   bench/listing/measure-listing.sh [CUIYU_ORDER] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# ../shared beside the project's root (a clone one folder deeper finds it two levels up).
perf=${CUIYU_PERF_DIR:-$root/../shared/perf}
[ -d "$perf" ] || perf=$root/../../shared/perf
cli=${1:-$root/build/release/cli/cuiyu-order}
runs=${2:-60}
work=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work"' EXIT
gcc -O2 -o "$work/baseline_list" "$perf/baseline_list.c"
gcc -O2 -o "$work/cpu-ratio" "$root/bench/listing/cpu-ratio.c"

for n in 1000 10000; do
  card="$work/card$n"
  "$perf/make_card.sh" "$card" "$n" >/dev/null
  read -r base ours ratio least_base least_ours least_ratio < <(
    "$work/cpu-ratio" "$runs" "$work/baseline_list" "$card" -- "$cli" list "$card")
  printf "%6d tracks: baseline %s ms, cuiyu-order list %s ms CPU per run: %sx (medians), %sx (least: %s, %s ms)\n" \
         "$n" "$base" "$ours" "$ratio" "$least_ratio" "$least_base" "$least_ours"
done
