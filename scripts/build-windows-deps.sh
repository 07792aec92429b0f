#!/usr/bin/env bash
# Builds the libraries of the Windows cross-build once, into build/windows-deps/install:
#   TagLib      from Debian's source package (apt-get source), static, without zlib
#   GoogleTest  from Debian's /usr/src/googletest, static
#   CLI11, nlohmann-json  the host's headers and CMake files, copied (they are header-only)
# A stamp file holds the versions it was built from; while they are unchanged, this does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$root/build/windows-deps
prefix=$deps/install
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc 2>/dev/null || echo 2)

# Raised by hand when the way the libraries are built below changes.
recipe=1

package_version() { dpkg-query -W -f='${Version}' "$1"; }

taglib_version=$(apt-cache showsrc taglib | sed -n 's/^Version: //p' | sort -V | tail -n1)
if [ -z "$taglib_version" ]; then
  echo "build-windows-deps: no source package for taglib (scripts/install-deps.sh adds one)" >&2
  exit 1
fi
wanted=$(printf '%s\n' "taglib $taglib_version" \
  "googletest $(package_version googletest)" \
  "libcli11-dev $(package_version libcli11-dev)" \
  "nlohmann-json3-dev $(package_version nlohmann-json3-dev)" \
  "g++-mingw-w64-x86-64-posix $(package_version g++-mingw-w64-x86-64-posix)" \
  "recipe $recipe")
if [ -f "$prefix/versions.txt" ] && [ "$(cat "$prefix/versions.txt")" = "$wanted" ]; then
  exit 0
fi

echo "Building the Windows libraries into $prefix"
rm -rf "$deps"
mkdir -p "$deps/source" "$prefix"

cross_cmake() {
  local source=$1 build=$2; shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCUIYU_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$build.configure.log"
  cmake --build "$build" -j "$jobs" >"$build.build.log"
  cmake --install "$build" >"$build.install.log"
}

# TagLib. Debian's patches point it at the system's utf8-cpp; the cross-build has none, so the
# copy that TagLib bundles goes on the include path under the name the patch uses.
(cd "$deps/source" && apt-get source -qq "taglib=$taglib_version" >apt-get-source.log 2>&1)
taglib_source=$(find "$deps/source" -maxdepth 1 -type d -name 'taglib-*' | head -n1)
mkdir -p "$deps/utf8cpp"
ln -s "$taglib_source/3rdparty/utf8-cpp" "$deps/utf8cpp/utf8"
cross_cmake "$taglib_source" "$deps/taglib" -DWITH_ZLIB=OFF -DBUILD_TESTING=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF -DCMAKE_CXX_FLAGS="-isystem $deps/utf8cpp"

cross_cmake /usr/src/googletest "$deps/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/CLI /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

printf '%s\n' "$wanted" >"$prefix/versions.txt"
echo "Windows libraries ready: $prefix"
