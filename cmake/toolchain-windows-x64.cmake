# 64-bit Windows build of the bridge with MinGW-w64 x86_64; tests run under 64-bit
# Wine. The controller libraries stay 32-bit code, run by the 32-bit host of
# the windows-x86 build (Wine runs it through its WoW64 half).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The -posix variants: the -win32 ones have no std::mutex or std::thread in GCC 12.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static runtime: no libstdc++/libgcc/winpthread DLLs to ship beside the bridge.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Every Windows program that CTest starts runs under Wine in a prefix of this
# build tree, never in the user's ~/.wine, and without Wine's debug chatter.
# The Mono and Gecko installers are switched off: the first start of a fresh
# prefix would otherwise stop to offer them. tests/win32 creates the prefix
# once (fixture wine_prefix) and ends its Wine server after the last test.
set(QV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${QV_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine)
