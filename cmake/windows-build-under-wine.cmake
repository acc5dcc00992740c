# What both Windows toolchains of the bridge's own build add to the compilers
# they name (included after them).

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
