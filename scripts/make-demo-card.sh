#!/usr/bin/env bash
# Makes a sample card folder from tests/data/demo, the tracks written in a scrambled order
# (a real card's root lists its files in the order their entries were written), and prints
# its path.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)/tests/data/demo
card=${CUIYU_DEMO_CARD:-${TMPDIR:-/tmp}/cuiyu-demo-card}
rm -rf "$card"
mkdir -p "$card"
for name in "野鸡-清晨.mp3" "鹧鸪.wma" "画眉.wav" "02毛鸡.mp3" "竹鸡叫声.mp3"; do
  cp "$src/$name" "$card/$name"
done
echo "$card/"
