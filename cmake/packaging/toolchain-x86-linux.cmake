# 32-bit x86 code on a Linux x86-64 host, as the controller-library contract
# needs: gcc/g++ with -m32 (Debian: gcc-multilib g++-multilib), the i386
# libraries of the multiarch tree. Installed as
# lib/cmake/quorvanejni/toolchain-x86.cmake:
#   cmake -S <source> -B <build> --toolchain <prefix>/lib/cmake/quorvanejni/toolchain-x86.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
# gcc and g++ unless the command line names other compilers.
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
