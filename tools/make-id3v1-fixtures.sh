#!/usr/bin/env bash
# Makes the fixtures of tests/data/id3v1: a short MP3 whose ID3v1 tag ffmpeg wrote (ASCII
# texts; ffmpeg fills that tag from the ID3v2 tag it writes as well, hence ID3v2.3 for the
# year), and the seed corpus of the ID3v1 fuzz target. Run it again only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/id3v1
mkdir -p "$out/corpus"

ffmpeg -v error -y -f lavfi -i "sine=frequency=700:duration=0.5:sample_rate=8000" -ac 1 \
  -c:a libmp3lame -b:a 8k -id3v2_version 3 -write_xing 0 -write_id3v1 1 \
  -metadata title="Bamboo Partridge Call" -metadata artist="Field Recordist" \
  -metadata album="Birds of the Hills" -metadata date="2023" -metadata comment="dawn chorus" \
  -metadata track="5" -metadata genre="Soundtrack" "$out/ffmpeg-id3v1.mp3"

# Seeds: whole files as the fuzz target takes them.
python3 - "$out/corpus" <<'PY'
import sys, os
d = sys.argv[1]
def field(b, n): return b[:n].ljust(n, b'\0')
def tag(title=b'Song', comment=b'note', track=3, genre=24):
    return (b'TAG' + field(title, 30) + field(b'Bird', 30) + field(b'Album', 30) + b'2024'
            + field(comment, 28) + b'\0' + bytes([track]) + bytes([genre]))
def block(fields):
    b = b'LYRICSBEGIN' + b''.join(i + b'%05d' % len(v) + v for i, v in fields)
    return b + b'%06d' % len(b) + b'LYRICS200'
audio = b'\xff\xfb\x10\x00' + b'\x55' * 60
seeds = {
    'tag-only': audio + tag(),
    'gbk-title': audio + tag(title='竹鸡叫声'.encode('gbk')),
    'lyrics-block': audio + block([(b'IND', b'110'), (b'LYR', b'la la'), (b'ETT', b'My Song Title')])
                    + tag(),
    'lyrics-bad-size': audio + b'LYRICSBEGININD00003000' + b'00a022LYRICS200' + tag(),
    'lyrics-size-before-start': b'LYRICSBEGIN' + b'999999LYRICS200' + tag(),
    'no-tag': audio,
}
for name, data in seeds.items():
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
PY
ls -l "$out" "$out/corpus"
