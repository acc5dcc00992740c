# 32-bit Windows build with MinGW-w64; tests run under Wine. The toolchain
# that the package installs for controller libraries, then the bridge's own
# needs.
include(${CMAKE_CURRENT_LIST_DIR}/packaging/toolchain-x86-windows.cmake)
# The -posix variants: the -win32 ones have no std::mutex or std::thread in GCC 12.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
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
