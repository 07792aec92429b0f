#!/usr/bin/env bash
# Makes the small tagged MP3 files of tests/data/apev2: half-second tones encoded by ffmpeg,
# given an APEv2 tag by mutagen (which appends it at the end), and where the name says so then
# an ID3v1 tag by mutagen (written along with an ID3v2 tag, which mid3v2 deletes again), so
# that the APEv2 tag stands in front of the ID3v1 block. Run it again only to change the samples.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/apev2
mkdir -p "$out"
py=/usr/bin/python3  # the system's python holds mutagen
tone() {
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$1:duration=0.5:sample_rate=8000" -ac 1 \
    -fflags +bitexact -flags:a +bitexact -c:a libmp3lame -b:a 8k -id3v2_version 0 "${@:2}"
}
apev2() {
  "$py" - "$1" <<'PY'
import sys
from mutagen.apev2 import APEv2
tag = APEv2()
tag['Title'] = 'Hwamei song'
tag['Artist'] = 'Field recording'
tag.save(sys.argv[1])
PY
}

id3v1() {
  "$py" - "$1" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1
tag = ID3()
tag.add(TIT2(encoding=0, text='Hwamei song'))
tag.add(TPE1(encoding=0, text='Field recording'))
tag.save(sys.argv[1], v1=2, v2_version=3)
PY
  mid3v2 --delete-v2 "$1"
}

tone 440 "$out/mutagen-apev2-id3v1.mp3"
apev2 "$out/mutagen-apev2-id3v1.mp3"
id3v1 "$out/mutagen-apev2-id3v1.mp3"

tone 550 "$out/mutagen-apev2.mp3"
apev2 "$out/mutagen-apev2.mp3"
ls -l "$out"

# Seeds of the fuzz target: tiny hand-made tags with and without header, APEv1, in front of an
# ID3v1 block, and a header announced but missing.
mkdir -p "$out/corpus"
"$py" - "$out/corpus" <<'PY'
import struct, sys, os
out = sys.argv[1]
def block(version, size, flags):
    return b'APETAGEX' + struct.pack('<IIII', version, size, 1, flags) + b'\0' * 8
def tag(items, flags=0x80000000, version=2000):
    size = len(items) + 32
    header = block(version, size, 0xA0000000) if flags & 0x80000000 else b''
    return header + items + block(version, size, flags)
item = struct.pack('<II', 4, 0) + b'Title\0' + b'song'
v1 = (b'TAG' + b'song').ljust(128, b'\0')
audio = b'\xff\xfb\x90\x44' + b'm' * 28
seeds = {
    'header-footer.mp3': audio + tag(item),
    'footer-only-v1.mp3': audio + tag(item, 0, 1000),
    'before-id3v1.mp3': audio + tag(item) + v1,
    # The flags announce a header the tag does not have.
    'header-flag-without-header.mp3': audio + item + block(2000, len(item) + 32, 0x80000000),
}
for name, blob in seeds.items():
    open(os.path.join(out, name), 'wb').write(blob)
PY
