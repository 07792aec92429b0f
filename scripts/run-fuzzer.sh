#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time over a scratch copy of its seed corpus, so that
# the checked-in seeds never change.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
if [ -d "$corpus" ]; then
  cp -r "$corpus"/. "$work/corpus/"
fi
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  "$work/corpus"
