#!/usr/bin/env bash
# cuiyu-order save against the floor of its renames (../shared/perf/baseline_save.c: 2n renames,
# one mkdir, one rmdir) as whole processes on tmpfs: CPU time (user + system, start-up and output
# included) of each run as a process of its own, runs of the commands alternating in one session.
# Each run copies a fresh card (../shared/perf/make_card.sh: MP3s with an ID3v2 and a GBK ID3v1
# tag, names scrambled) and then orders it, so the copy is in every command; the copy left by the
# last run is deleted untimed. The numbered save, and the save that keeps the names where this
# cuiyu-order has --keep-names. Prints the medians and their ratios, and the least of each (other
# work on the machine slows runs in bursts). A benchmark, run by hand; it gates nothing.
#   bench/cuiyu_order/save-vs-baseline.sh [CUIYU_ORDER] [FILES] [RUNS]
#   (defaults: build/release/cli/cuiyu-order, 1000, 40; CUIYU_PERF_DIR: the floors, ../shared/perf;
#   TRACK_KIB=256: tracks of that size, their audio lengthened, rather than make_card.sh's 4 KiB)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# ../shared beside the project's root (a clone one folder deeper finds it two levels up).
perf=${CUIYU_PERF_DIR:-$root/../shared/perf}
[ -d "$perf" ] || perf=$root/../../shared/perf
program=$(realpath "${1:-$root/build/release/cli/cuiyu-order}")
files=${2:-1000}
runs=${3:-40}
work=$(mktemp -d -p /dev/shm)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/baseline" "$perf/baseline_save.c"
cc -O2 -o "$work/cpu-alternate" "$root/bench/cuiyu_order/cpu-alternate.c"
"$perf/make_card.sh" "$work/card" "$files" >/dev/null
if [ -n "${TRACK_KIB:-}" ]; then
  # Longer tracks, more audio before the ID3v1 tag: the journal's fingerprints read up to 64 KiB
  # from each end of every track.
  python3 - "$work/card" "$TRACK_KIB" <<'PY'
import os, sys
card, kib = sys.argv[1], int(sys.argv[2])
pattern = bytes((i * 131 + i // 251) & 0xFF for i in range(kib * 1024 + 256))
for n, name in enumerate(os.listdir(card)):
    path = os.path.join(card, name)
    data = open(path, "rb").read()
    pad = pattern[n % 256:][:max(0, kib * 1024 - len(data))]  # no two tracks alike
    open(path, "wb").write(data[:-128] + pad + data[-128:])
PY
fi

# A save on tmpfs ends with 3: the folder keeps no entry order, every file has its new name.
cat > "$work/save" <<'SH'
#!/bin/sh
cp -a "$1" "$2" || exit 1
program=$3
shift 3
"$program" save "$@" --yes >/dev/null 2>&1
code=$?
[ "$code" = 0 ] || [ "$code" = 3 ]
SH
cat > "$work/floor" <<'SH'
#!/bin/sh
cp -a "$1" "$2" && "$3" "$2" >/dev/null
SH
chmod +x "$work/save" "$work/floor"

numbered=("$work/save" "$work/card" "$work/b" "$program" "$work/b")
modes=(numbered)
commands=(-- "${numbered[@]}")
if "$program" save --help 2>/dev/null | grep -q -- '--keep-names'; then
  modes+=(keep-names)
  commands+=(-- "$work/save" "$work/card" "$work/c" "$program" "$work/c" --keep-names)
fi

# Once untimed: the save must do the whole job, not stop early and look fast.
"${numbered[@]}" || { echo "the save failed on the card" >&2; exit 1; }
back=$(find "$work/b" -maxdepth 1 -type f -name '*.mp3' | wc -l)
if [ -e "$work/b/cytempfile" ] || [ "$back" != "$files" ]; then
  echo "the save left the card unfinished ($back files in the root)" >&2
  exit 1
fi
echo "files: $files of $(($(du -sk --apparent-size "$work/card" | cut -f1) / files)) KiB, runs: $runs of each command"

mapfile -t lines < <("$work/cpu-alternate" "$runs" /bin/rm -rf "$work/a" "$work/b" "$work/c" \
                     -- "$work/floor" "$work/card" "$work/a" "$work/baseline" "${commands[@]}")
if [ "${#lines[@]}" != $((${#modes[@]} + 1)) ]; then
  echo "a run failed" >&2
  exit 1
fi
read -r base _ least_base _ <<<"${lines[0]}"
printf "baseline_save (with the copy): %s ms CPU per run (median), %s ms (least)\n" "$base" "$least_base"
for i in "${!modes[@]}"; do
  read -r ours ratio least least_ratio <<<"${lines[$((i + 1))]}"
  printf "save, %s: %s ms, %sx baseline (medians); %s ms, %sx (least)\n" \
         "${modes[$i]}" "$ours" "$ratio" "$least" "$least_ratio"
done
