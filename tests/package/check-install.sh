#!/usr/bin/env bash
# Checks what a build tree's install rules deliver: the files under the prefix /usr must be
# exactly those of the expected list, the programs executable and each icon of its folder's size.
#   check-install.sh install BUILD_DIR EXPECTED   `cmake --install` into a scratch DESTDIR
#   check-install.sh deb BUILD_DIR EXPECTED       the Debian package cpack makes from the same
#                                                 rules; its control fields are checked too
set -euo pipefail
mode=$1 build=$2 expected=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case $mode in
  install)
    DESTDIR="$work/root" "${CMAKE:-cmake}" --install "$build" --prefix /usr >/dev/null
    (cd "$work/root/usr" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
    root=$work/root/usr
    ;;
  deb)
    "${CPACK:-cpack}" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
    debs=("$work"/out/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
    deb=${debs[0]}
    # Everything outside /usr keeps its leading "./" and so shows in the comparison.
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort \
      >"$work/actual"
    dpkg-deb -x "$deb" "$work/root"
    root=$work/root/usr
    # The run-time libraries' packages come from dpkg-shlibdeps.
    depends=$(dpkg-deb -f "$deb" Depends)
    names=$(tr ',' '\n' <<<"$depends" | awk '{ print $1 }')
    for package in libqt6widgets6 libqt6webenginewidgets6 libtag1v5 libstdc++6; do
      grep -Fqx "$package" <<<"$names" || fail "Depends lacks $package: $depends"
    done
    # ICU is loaded by name for the pinyin sort, so no ELF file names it: the package must.
    grep -Eqx 'libicu[0-9]+' <<<"$names" || fail "Depends lacks ICU (libicuNN): $depends"
    [ "$(dpkg-deb -f "$deb" Package)" = cuiyu-sorter ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "section"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
    description=$(dpkg-deb -f "$deb" Description)
    grep -q 'bird-call' <<<"$description" || fail "no English description: $description"
    grep -q '电媒' <<<"$description" || fail "no Chinese description: $description"
    ;;
  *)
    fail "usage: $0 install|deb BUILD_DIR EXPECTED"
    ;;
esac

LC_ALL=C sort "$expected" | diff -u - "$work/actual" || fail "installed files differ from $expected"
for program in "$root"/bin/*; do
  [ -x "$program" ] || fail "not executable: $program"
done
# The installed command lists a card, reading the WMA title through the editor module it loads
# from the package's library folder; until a WMA file needs that module, it loads neither TagLib
# nor the shared C++ run-time library.
cp -r "$(dirname "$0")/../data/demo" "$work/card"
listing=$("$root/bin/cuiyu-order" list "$work/card") || fail "cuiyu-order list failed"
grep -q $'鹧鸪.wma\t鹧鸪叫声\t林间' <<<"$listing" || fail "no WMA title in the listing: $listing"
# The pinyin sort finds the system's ICU, which the package depends on.
"$root/bin/cuiyu-order" save "$work/card" --sort file --pinyin --dry-run >/dev/null ||
  fail "cuiyu-order save --pinyin failed"
needed=$(readelf -d "$root/bin/cuiyu-order" | grep NEEDED)
grep -Eq 'libtag|libstdc|libicu' <<<"$needed" && fail "cuiyu-order loads at start: $needed"
for icon in "$root"/share/icons/hicolor/*/apps/*.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")   # "48x48"
  file -b "$icon" | grep -q "PNG image data, ${size/x/ x }," || fail "$icon is not $size"
done
echo "ok: $mode"
