#!/usr/bin/env bash
# Makes the small tagged files of tests/data/id3v2: half-second tones encoded by ffmpeg, tagged
# by ffmpeg itself, by mutagen's mid3v2 or by mutagen's WAVE support. Run it again only to
# change the samples.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/id3v2
mkdir -p "$out"
py=/usr/bin/python3  # the system's python holds mutagen
tone() {
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$1:duration=0.5:sample_rate=8000" -ac 1 \
    -fflags +bitexact -flags:a +bitexact "${@:2}"
}

# MP3 with an ID3v2.3 tag written by ffmpeg.
tone 440 -c:a libmp3lame -b:a 8k -id3v2_version 3 -metadata title="Thrush song" \
  -metadata artist="Field recording" "$out/ffmpeg-id3v23.mp3"

# MP3 with an ID3v2.4 tag (and its padding) written by mid3v2.
tone 550 -c:a libmp3lame -b:a 8k -id3v2_version 0 "$out/mid3v2-id3v24.mp3"
mid3v2 -t "Pheasant call" -a "Field recording" "$out/mid3v2-id3v24.mp3"

# WAV whose "id3 " chunk, written by mutagen, is its last chunk.
tone 660 -c:a pcm_s16le "$out/mutagen-id3-chunk.wav"
"$py" - "$out/mutagen-id3-chunk.wav" <<'PY'
import sys
from mutagen.wave import WAVE
from mutagen.id3 import TIT2
w = WAVE(sys.argv[1]); w.add_tags(); w.tags.add(TIT2(encoding=3, text='Quail call')); w.save()
PY

# The same with a "LIST" chunk added after the "id3 " chunk, so that a cut must move it.
cp "$out/mutagen-id3-chunk.wav" "$out/mutagen-id3-chunk-then-list.wav"
"$py" - "$out/mutagen-id3-chunk-then-list.wav" <<'PY'
import struct, sys
from mutagen._riff import RiffFile
name = b'Dawn chorus\0'
info = b'INFO' + b'INAM' + struct.pack('<I', len(name)) + name
with open(sys.argv[1], 'r+b') as f:
    RiffFile(f).insert_chunk('LIST', info)
PY

# AIFF and AIFF-C with an "ID3 " chunk written by ffmpeg.
tone 770 -write_id3v2 1 -metadata title="Cuckoo call" "$out/ffmpeg-id3-chunk.aiff"
tone 770 -c:a pcm_s16le -write_id3v2 1 -metadata title="Cuckoo call" "$out/ffmpeg-id3-chunk.aifc"

# RF64 written by ffmpeg (RIFF size 0xFFFFFFFF, ds64 first, "data" size 0xFFFFFFFF). Neither
# ffmpeg nor mutagen tags RF64, so the mid3v2 tag of the MP3 above is appended as an "id3 "
# chunk, with the 64-bit RIFF size in ds64 grown to match.
tone 880 -c:a pcm_s16le -rf64 always "$out/ffmpeg-rf64-id3-chunk.wav"
"$py" - "$out/ffmpeg-rf64-id3-chunk.wav" "$out/mid3v2-id3v24.mp3" <<'PY'
import struct, sys
wav, mp3 = sys.argv[1], sys.argv[2]
head = open(mp3, 'rb').read(10)
size = 0
for b in head[6:10]:
    size = size << 7 | (b & 0x7f)
tag = open(mp3, 'rb').read(10 + size)
chunk = b'id3 ' + struct.pack('<I', len(tag)) + tag + (b'\0' if len(tag) % 2 else b'')
with open(wav, 'r+b') as f:
    data = f.read()
    assert data[:4] == b'RF64' and data[12:16] == b'ds64'
    riff = struct.unpack_from('<Q', data, 20)[0] + len(chunk)
    f.seek(20); f.write(struct.pack('<Q', riff))
    f.seek(0, 2); f.write(chunk)
PY
ls -l "$out"

# Seeds of the fuzz target: tiny hand-made files of each kind the removal tells apart.
mkdir -p "$out/corpus"
"$py" - "$out/corpus" <<'PY'
import struct, sys, os
out = sys.argv[1]
def tag(n, version=3, flags=0):
    return b'ID3' + bytes([version, 0, flags]) + bytes([n >> 21 & 127, n >> 14 & 127, n >> 7 & 127, n & 127]) + b't' * n
def ck(cid, data, fmt='<I'):
    return cid + struct.pack(fmt, len(data)) + data + (b'\0' if len(data) % 2 else b'')
def riff(chunks, magic=b'RIFF', form=b'WAVE'):
    return magic + struct.pack('<I', 4 + len(chunks)) + form + chunks
def aiff(chunks, form=b'AIFF'):
    return b'FORM' + struct.pack('>I', 4 + len(chunks)) + form + chunks
fmt = ck(b'fmt ', b'F' * 16)
data = ck(b'data', b'A' * 32)
seeds = {
    'plain.mp3': tag(20) + b'\xff\xfb\x90\x44' + b'm' * 40,
    'footer.mp3': tag(20, 4, 0x10) + b'3DI\x04\x00\x10\x00\x00\x00\x14' + b'm' * 20,
    'id3-chunk-last.wav': riff(fmt + data + ck(b'id3 ', tag(21))),
    'id3-chunk-then-list.wav': riff(fmt + ck(b'id3 ', tag(21)) + data + ck(b'LIST', b'INFOINAM\x05\x00\x00\x00dawn\x00\x00')),
    'rf64.wav': b'RF64\xff\xff\xff\xffWAVE' + b'ds64' + struct.pack('<IQQQI', 28, 0, 16, 8, 0)
                + b'data\xff\xff\xff\xff' + b'A' * 16 + ck(b'id3 ', tag(12)),
    'id3-chunk.aiff': aiff(ck(b'COMM', b'C' * 18, '>I') + ck(b'SSND', b'S' * 24, '>I') + ck(b'ID3 ', tag(13), '>I')),
    'id3-chunk.aifc': aiff(ck(b'FVER', b'\xa2\x80\x51\x40', '>I') + ck(b'ID3 ', tag(14), '>I'), b'AIFC'),
}
for name, blob in seeds.items():
    if name == 'rf64.wav':
        blob = blob[:20] + struct.pack('<Q', len(blob) - 8) + blob[28:]
    open(os.path.join(out, name), 'wb').write(blob)
PY
