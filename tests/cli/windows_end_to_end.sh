#!/usr/bin/env bash
# cuiyu-order.exe under Wine with a Chinese locale, on a card folder with a Chinese name, beside
# the Linux build's cuiyu-order on a copy of the same card:
#   list      shows the GBK titles of the ID3v1 tags right
#   save      --order gives the same names as the Linux build, --clear-tags byte-identical files
#   export    writes the order list in GBK with CR LF line ends
# Wine lists a folder's entries sorted by name, whatever order they stand in on the disk, so the
# directory order itself is not testable here: the in-memory FAT model covers it.
#   windows_end_to_end.sh RUN_WINE PREFIX WINDOWS_PROGRAM LINUX_PROGRAM WMA_FIXTURE WORK_FOLDER
set -euo pipefail
run_wine=$1 prefix=$2 windows_program=$3 linux_program=$4 wma=$5 work=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$linux_program" ] || fail "no Linux build of cuiyu-order at $linux_program"

rm -rf "$work"
mkdir -p "$work"
card=$work/卡片
mkdir "$card"
# The Windows path of a Linux one: Wine's drive Z: is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# An MP3: a frame header, audio bytes and an ID3v1 tag whose title and artist are GBK.
mp3() {
  local LC_ALL=C  # printf pads by bytes
  local file=$1 title_gbk=$2 artist_gbk=$3
  {
    printf '\xff\xfb\x90\x00'
    head -c 400 /dev/zero | tr '\0' 'U'
    printf 'TAG'
    printf '%-30s' "$(printf "$title_gbk")" | tr ' ' '\0'
    printf '%-30s' "$(printf "$artist_gbk")" | tr ' ' '\0'
    head -c 64 /dev/zero  # album, year, comment
    printf '\x0c'
  } >"$file"
}
mp3 "$card/竹鸡.mp3" '\xd6\xf1\xbc\xa6\xbd\xd0\xc9\xf9' '\xb4\xe4\xd3\xf0'   # 竹鸡叫声, 翠羽
mp3 "$card/画眉.mp3" '\xbb\xad\xc3\xbc' ''                                 # 画眉
{ printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00'
  printf '\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00'; } >"$card/野鸡.wav"
cp "$wma" "$card/鹧鸪.wma"
chmod u+w "$card/鹧鸪.wma"
cp -r "$card" "$work/linux-card"

windows() { "$run_wine" "$prefix" "$windows_program" "$@"; }

# list: the titles come out of the GBK tags, the output is UTF-8 with "\n" line ends.
windows list "$(windows_path "$card")" >"$work/list.txt" 2>"$work/list.err" ||
  fail "list: $(cat "$work/list.err")"
grep -q $'\t竹鸡.mp3\t竹鸡叫声\t翠羽$' "$work/list.txt" || fail "list: $(cat "$work/list.txt")"
grep -q $'\t画眉.mp3\t画眉\t$' "$work/list.txt" || fail "list: $(cat "$work/list.txt")"
[ "$(wc -l <"$work/list.txt")" -eq 4 ] || fail "list: four tracks expected"
if grep -q $'\r' "$work/list.txt"; then fail "list: CR in the output"; fi

# save --order, then --clear-tags: the same names and bytes as the Linux build's.
printf '%s\n' 鹧鸪.wma 画眉.mp3 野鸡.wav 竹鸡.mp3 >"$work/顺序.txt"
saved() {  # exit status 3 (order not kept) is the folder's business, not the names'
  "$@" && return 0
  local status=$?
  [ $status -eq 3 ]
}
saved windows save "$(windows_path "$card")" --order "$(windows_path "$work/顺序.txt")" --yes \
  >"$work/save.out" 2>"$work/save.err" || fail "save: $(cat "$work/save.err")"
saved "$linux_program" save "$work/linux-card" --order "$work/顺序.txt" --yes \
  >/dev/null 2>"$work/linux-save.err" || fail "Linux save: $(cat "$work/linux-save.err")"
names() { (cd "$1" && LC_ALL=C ls); }
[ "$(names "$card")" = "$(names "$work/linux-card")" ] ||
  fail "save --order: names $(names "$card" | tr '\n' ' ') against $(names "$work/linux-card" | tr '\n' ' ')"

# The same order again, by the new names: without one each build would keep its folder's order.
names "$card" | sort -n >"$work/顺序2.txt"
saved windows save "$(windows_path "$card")" --order "$(windows_path "$work/顺序2.txt")" \
  --clear-tags --yes >/dev/null 2>"$work/clear.err" || fail "save --clear-tags: $(cat "$work/clear.err")"
saved "$linux_program" save "$work/linux-card" --order "$work/顺序2.txt" --clear-tags --yes \
  >/dev/null 2>&1 || fail "Linux save --clear-tags"
diff -r "$card" "$work/linux-card" >"$work/clear.diff" ||
  fail "save --clear-tags: not byte-identical to the Linux build's: $(cat "$work/clear.diff")"

# export: GBK, CR LF.
windows export "$(windows_path "$card")" >"$work/export.out" 2>"$work/export.err" ||
  fail "export: $(cat "$work/export.err")"
list=$card/翠羽电媒曲目顺序表.txt
[ -f "$list" ] || fail "export: no order list"
iconv -f GBK -t UTF-8 "$list" >"$work/export.txt" || fail "export: not GBK"
grep -q '^翠羽电媒排序软件生成曲目顺序TXT文件列表：'$'\r''$' "$work/export.txt" ||
  fail "export: $(cat "$work/export.txt")"
if grep -qv $'\r$' "$work/export.txt"; then fail "export: a line without CR LF"; fi
for name in $(names "$card" | grep -v 翠羽电媒曲目顺序表); do
  grep -q "^$name"$'\r''$' "$work/export.txt" || fail "export: $name missing"
done
echo "cuiyu-order.exe: list, save --order, --clear-tags and export as on Linux"
