#!/usr/bin/env bash
# cuiyu-order save against the floor of its renames (../shared/perf/baseline_save.c: 2n renames,
# one mkdir, one rmdir) as whole processes on tmpfs, side by side in one run: each round times
# the floor and the save on fresh copies of one card (the copy itself is not timed) and the ratio
# of the medians is printed. A benchmark, run by hand; it gates nothing.
#   bench/cuiyu_order/save-vs-baseline.sh [CUIYU_ORDER] [FILES] [ROUNDS]
#   (defaults: build/release/cli/cuiyu-order, 1000, 15; PERF_DIR: the floors, ../shared/perf)
set -euo pipefail
cd "$(dirname "$0")/../.."
program=$(realpath "${1:-build/release/cli/cuiyu-order}")
files=${2:-1000}
rounds=${3:-15}
perf=${PERF_DIR:-../shared/perf}
work=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/baseline" "$perf/baseline_save.c"

# The card: scrambled numbered names, 4 KiB of audio and an ID3v1 tag each.
mkdir "$work/card"
audio=$(head -c 4096 /dev/zero | tr '\0' 'U')
for ((i = 0; i < files; i++)); do
  printf '%s%s' "$audio" "$(printf 'TAG%-30s%-30s%-30s2026%-30s' "title $i" artist '' '')" \
    > "$work/card/$(printf %04d $(((i * 7919) % files)))鸟鸣$i.mp3"
done

now() { date +%s%N; }
: > "$work/floor"
: > "$work/save"
for ((r = 0; r < rounds; r++)); do
  rm -rf "$work/a" "$work/b"
  cp -a "$work/card" "$work/a"
  cp -a "$work/card" "$work/b"
  start=$(now); "$work/baseline" "$work/a"; end=$(now)
  echo $(((end - start) / 1000)) >> "$work/floor"
  start=$(now); "$program" save "$work/b" --yes > /dev/null 2>&1 || code=$?; end=$(now)
  echo $(((end - start) / 1000)) >> "$work/save"
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
floor=$(median "$work/floor")
save=$(median "$work/save")
echo "files: $files, rounds: $rounds, last save exit: ${code:-0} (3: tmpfs keeps no entry order)"
echo "baseline_save: ${floor} us, cuiyu-order save: ${save} us (medians)"
awk -v s="$save" -v f="$floor" 'BEGIN {printf "save / baseline_save = %.2f (whole processes, tmpfs)\n", s / f}'
