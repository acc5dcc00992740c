# 32-bit Windows code with MinGW-w64 (i686), as the controller-library
# contract needs; for a cross build from Linux, or an MSYS2 shell with the
# cross compilers on PATH. (With Visual Studio no toolchain file is needed:
# configure with -A Win32.) Installed as
# lib/cmake/quorvanejni/toolchain-x86.cmake:
#   cmake -S <source> -B <build> --toolchain <prefix>/lib/cmake/quorvanejni/toolchain-x86.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# Programs come from the host; libraries and headers from the MinGW tree
# and, through CMAKE_PREFIX_PATH, from packages such as quorvanejni.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
