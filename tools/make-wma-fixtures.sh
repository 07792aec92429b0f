#!/usr/bin/env bash
# Makes the WMA fixtures of tests/data/wma: tiny WMA v2 files encoded by ffmpeg, some given
# further attributes (typed values, a cover picture) by mutagen. (fuzz-*.wma are inputs found
# by wma_fuzz, kept as they are.)
set -euo pipefail
out=${1:-$(dirname "$0")/../tests/data/wma}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tone() {  # tone <file> <frequency> [ffmpeg metadata options...]
    local file=$1 frequency=$2
    shift 2
    ffmpeg -v error -y -f lavfi -i "sine=frequency=$frequency:duration=0.5" -ar 22050 -ac 1 \
        -c:a wmav2 -b:a 32k -fflags +bitexact -flags:a +bitexact "$@" "$file"
}

# ffmpeg writes the title both as the content description "Title" and as an extended "title",
# and the artist as "Author" twice.
tone "$out/ffmpeg-chinese.wma" 1000 -metadata title="画眉鸟叫声" -metadata artist="百灵歌手" \
    -metadata album="鸟鸣专辑" -metadata genre="自然音"
tone "$out/ffmpeg-no-title.wma" 700 -metadata artist="无名歌手" -metadata album="无题专辑"
# All five content description fields; ffmpeg repeats copyright and rating in lower case and
# puts the comment into an extended "Description".
tone "$out/ffmpeg-description-fields.wma" 1200 -metadata title="竹鸡" -metadata artist="鸟友" \
    -metadata copyright="版权所有" -metadata comment="清晨录音" -metadata rating="5"

ffmpeg -v error -y -f lavfi -i "color=c=green:s=16x16:d=1" -frames:v 1 "$work/cover.jpg"
tone "$work/plain.wma" 900
cp "$work/plain.wma" "$out/mutagen-cover.wma"
cp "$work/plain.wma" "$out/mutagen-typed.wma"

/usr/bin/python3 - "$out" "$work/cover.jpg" <<'PY'
import struct, sys, uuid
from mutagen.asf import (ASF, ASFBoolAttribute, ASFByteArrayAttribute, ASFDWordAttribute,
                         ASFGUIDAttribute, ASFQWordAttribute, ASFUnicodeAttribute,
                         ASFWordAttribute)

out, cover = sys.argv[1], sys.argv[2]
picture = open(cover, 'rb').read()

def picture_block(mime, kind, description, data):
    text = lambda s: (s + '\0').encode('utf-16-le')
    return bytes([kind]) + struct.pack('<I', len(data)) + text(mime) + text(description) + data

f = ASF(out + '/mutagen-cover.wma')
f['Title'] = [ASFUnicodeAttribute('封面测试')]
f['Author'] = [ASFUnicodeAttribute('封面歌手')]
f['WM/Picture'] = [ASFByteArrayAttribute(picture_block('image/jpeg', 3, '封面', picture))]
f.save()

f = ASF(out + '/mutagen-typed.wma')
f['TITLE'] = [ASFUnicodeAttribute('大写标题')]
f['Test/DWordMax'] = [ASFDWordAttribute(0xFFFFFFFF)]
f['Test/BoolTrue'] = [ASFBoolAttribute(True)]
f['Test/BoolFalse'] = [ASFBoolAttribute(False)]
f['Test/QWord'] = [ASFQWordAttribute(0x8000000000000001)]
f['Test/Word'] = [ASFWordAttribute(0xFFFF)]
f['Test/Binary'] = [ASFByteArrayAttribute(b'\x01\x02\x03')]
f['Test/Guid'] = [ASFGUIDAttribute(uuid.UUID('12345678-9abc-def0-1234-56789abcdef0').bytes_le)]
f['Test/Empty'] = [ASFByteArrayAttribute(b'')]
f.save()
PY
