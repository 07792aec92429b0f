#!/usr/bin/env bash
# Makes the golden files of tests/data/tracklist: the order list of the three rows 03.mp3,
# 01 鸟.wma and 02.wav as Windows writes it on a Chinese system (code page 936, CR LF, no BOM).
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/tracklist
mkdir -p "$out"
python3 - "$out/order-list-three-rows-gbk.txt" <<'PY'
import sys
lines = ['翠羽电媒排序软件生成曲目顺序TXT文件列表：', '-' * 41, '03.mp3', '01 鸟.wma', '02.wav']
with open(sys.argv[1], 'wb') as f:
    f.write(''.join(line + '\r\n' for line in lines).encode('cp936'))
PY

# A WMA file without a Title or Author attribute, to follow one that has them.
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.5:sample_rate=8000" -ac 1 \
  -c:a wmav2 -b:a 32k -map_metadata -1 -fflags +bitexact "$out/wma-without-title.wma"
ls -l "$out"
