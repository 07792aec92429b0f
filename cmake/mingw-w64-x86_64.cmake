# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread and std::mutex need). The programs link libgcc and libstdc++ statically, so the
# .exe needs only the system's DLLs (winpthread too is linked in: -static).
#
# CUIYU_WINDOWS_DEPS (default: build/windows-deps under the source tree, which
# scripts/build-windows-deps.sh fills) is where TagLib, GoogleTest and the header-only libraries
# built for Windows lie. Tests run under Wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CUIYU_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CUIYU_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CUIYU_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CUIYU_MINGW_TRIPLE}-windres)

get_filename_component(_cuiyu_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT CUIYU_WINDOWS_DEPS)
    set(CUIYU_WINDOWS_DEPS "${_cuiyu_source_root}/build/windows-deps/install")
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CUIYU_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${CUIYU_MINGW_TRIPLE} ${CUIYU_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the Windows libraries (TagLib's taglib.pc), never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${CUIYU_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# add_test runs every Windows program under Wine, in the build tree's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${_cuiyu_source_root}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
