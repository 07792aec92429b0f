#!/usr/bin/env bash
# Makes the small sample tracks of tests/data/demo (used by ./run.sh --demo and GUI tests):
# one-second tones encoded by ffmpeg, the MP3s given a GBK ID3v1 tag as the players' owners
# write them, the WMA given Chinese attributes. Run it again only to change the samples.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/demo
mkdir -p "$out"
tone() { ffmpeg -v error -y -f lavfi -i "sine=frequency=$1:duration=1:sample_rate=8000" -ac 1 "${@:2}"; }

gbk_id3v1() { # file title artist
  python3 - "$@" <<'PY'
import sys
path, title, artist = sys.argv[1], sys.argv[2], sys.argv[3]
def field(text, size):
    return text.encode('gbk')[:size].ljust(size, b'\0')
tag = b'TAG' + field(title, 30) + field(artist, 30) + field('鸟鸣', 30) + b'2024' \
      + field('', 28) + b'\0' + bytes([1]) + bytes([12])
with open(path, 'ab') as f:
    f.write(tag)
PY
}

tone 440 -c:a libmp3lame -b:a 8k "$out/竹鸡叫声.mp3"
gbk_id3v1 "$out/竹鸡叫声.mp3" "竹鸡叫声" "山野录音"
tone 660 -c:a libmp3lame -b:a 8k "$out/02毛鸡.mp3"
gbk_id3v1 "$out/02毛鸡.mp3" "毛鸡求偶" "山野录音"
tone 550 -c:a libmp3lame -b:a 8k "$out/野鸡-清晨.mp3"
tone 330 -c:a pcm_u8 "$out/画眉.wav"
tone 880 -c:a wmav2 -b:a 32k -metadata title="鹧鸪叫声" -metadata author="林间" \
  -metadata artist="林间" "$out/鹧鸪.wma"
ls -l "$out"
