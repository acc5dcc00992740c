# 32-bit Windows build with MinGW-w64; tests run under Wine. The toolchain
# that the package installs for controller libraries, then the bridge's own
# needs.
include(${CMAKE_CURRENT_LIST_DIR}/packaging/toolchain-x86-windows.cmake)
# The -posix variants: the -win32 ones have no std::mutex or std::thread in GCC 12.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
include(${CMAKE_CURRENT_LIST_DIR}/windows-build-under-wine.cmake)
