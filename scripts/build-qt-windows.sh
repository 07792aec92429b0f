#!/usr/bin/env bash
# Builds a static Qt 6 for 64-bit Windows (mingw-w64, posix threads) from Debian's own qt6-base
# source package, for the cross-built window (scripts/build.sh windows-gui). Debian ships no Qt
# for mingw; its qt6-base source is the same 6.4.2 as the host Qt, which the cross build uses
# for moc, rcc and uic (QT_HOST_PATH=/usr).
#
# The result goes into a dependency folder outside the work tree, so that every clone on this
# machine shares it, and it is built only once for a given Qt version, compiler and option set:
#   ${CUIYU_QT_WINDOWS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/cuiyu/qt6-windows-<version>-<hash>}
#
#   scripts/build-qt-windows.sh            build unless already there; print the folder
#   scripts/build-qt-windows.sh --print    print the folder only
#   scripts/build-qt-windows.sh --check    exit 0 when the folder holds a finished build
#
# A build takes about 40 minutes and 65 CPU-minutes on two cores; CUIYU_QT_JOBS sets the jobs
# (default: all cores). Run it under `nice` on a shared machine.
set -euo pipefail

qt_version=6.4.2
debian_version=6.4.2+dfsg-10
triple=x86_64-w64-mingw32

# Every option and why. Changing any of them (or the compiler) gives a new folder.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  # One self-contained .exe that needs only Windows' own DLLs.
  -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  # Nothing from the host's pkg-config; the bundled libraries below instead.
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF
  # There is no zstd for mingw here; the program's resources are packed with --no-zstd.
  -DFEATURE_zstd=OFF
  # Only the modules the window and its tests use: Core, Gui, Widgets, Network, Test.
  -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_dbus=OFF
  # The window draws with the raster engine. OpenGL off takes the "no" input as well: feature
  # switches alone leave Windows' dynamic OpenGL (opengl32 or ANGLE chosen at run time) on.
  # Direct2D stays on: without it the DirectWrite font database does not link.
  -DINPUT_opengl=no
  -DFEATURE_opengl=OFF
  -DFEATURE_opengl_dynamic=OFF
  -DFEATURE_dynamicgl=OFF
  -DFEATURE_vulkan=OFF
  # Windows' own collation and code pages do; ICU would add 30 MB.
  -DFEATURE_icu=OFF
  # HTTPS through Windows' Schannel, no OpenSSL to ship.
  -DFEATURE_openssl=OFF
  -DFEATURE_schannel=ON
  # Debian's repacked source drops the Wacom wintab headers the Windows plugin needs for tablet
  # input; pens still reach the window as Windows pointer input (mouse events).
  -DFEATURE_tabletevent=OFF
)

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/cuiyu"
compiler="$triple-g++-posix"

options_hash() {
  { printf '%s\n' "$debian_version" "${qt_options[@]}"; "$compiler" --version | head -n1; } |
    sha256sum | cut -c1-12
}

prefix="${CUIYU_QT_WINDOWS_DIR:-$cache_root/qt6-windows-$qt_version-$(options_hash)}"
stamp="$prefix/.cuiyu-complete"

case "${1:-}" in
  --print) echo "$prefix"; exit 0 ;;
  --check) [ -f "$stamp" ]; exit ;;
  "") ;;
  *) echo "usage: $0 [--print|--check]" >&2; exit 2 ;;
esac

if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work="$prefix.work"
src="$work/qt6-base-$qt_version"
mkdir -p "$work"
log() { echo "build-qt-windows: $*" >&2; }

if [ ! -f "$src/CMakeLists.txt" ]; then
  if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $debian_version\$"; then
    log "Debian's source entry is missing: run scripts/install-deps.sh (it adds deb-src)"
    exit 1
  fi
  log "fetching qt6-base $debian_version's source"
  (cd "$work" && apt-get source --download-only "qt6-base=$debian_version" >/dev/null 2>&1)
  rm -rf "$src"
  dpkg-source -x "$work/qt6-base_$debian_version.dsc" "$src" >/dev/null
fi

# The compilers and the Windows sysroot; the host's programs (perl, python) stay usable.
toolchain="$work/mingw-posix.cmake"
cat > "$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Debian keeps the host Qt's CMake packages under the multiarch folder, not /usr/lib/cmake.
host_cmake_dir="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake"
jobs="${CUIYU_QT_JOBS:-$(nproc 2>/dev/null || echo 2)}"
log "configuring into $prefix"
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
  -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${qt_options[@]}" > "$work/configure.log" 2>&1 ||
  { log "configure failed, see $work/configure.log"; tail -n 30 "$work/configure.log" >&2; exit 1; }
log "building with $jobs jobs (log: $work/build.log)"
cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 ||
  { log "build failed, see $work/build.log"; grep -m5 -B2 -A10 'error' "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" > "$work/install.log" 2>&1
printf '%s\n' "$debian_version" "${qt_options[@]}" > "$stamp"
# The sources and objects are only needed again for a new option set.
rm -rf "$work"
echo "$prefix"
