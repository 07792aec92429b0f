#!/usr/bin/env bash
# The save job against its bare renames on a real FAT32 volume (the Linux vfat driver in a small
# VM, mounted with guestmount, as the tests do) and on tmpfs, one after the other; the benchmark
# prints the ratios at its end.
#   bench/cuiyu_order/save-on-fat.sh [BUILD_DIR]   (default build/gui, configured with -DCUIYU_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/../.."
bench=${1:-build/gui}/bench/cuiyu_order/cuiyu_order_bench
work=$(mktemp -d)
cleanup() {
  guestunmount "$work/card" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
truncate -s 256M "$work/card.img"
mkfs.vfat -F 32 -n CUIYUCARD "$work/card.img" >/dev/null
mkdir "$work/card"
LIBGUESTFS_BACKEND=direct LIBGUESTFS_BACKEND_SETTINGS=force_tcg guestmount -a "$work/card.img" -m /dev/sda:/:iocharset=utf8 "$work/card"
filter='BM_(SaveJob|RenameLoop)/'
echo "== tmpfs (keeps no entry order: the save repairs as far as it may, then says so)"
"$bench" --benchmark_filter="$filter" /dev/shm
echo "== FAT32 (vfat through guestmount)"
"$bench" --benchmark_filter="$filter" --benchmark_min_time=0.01 "$work/card"
