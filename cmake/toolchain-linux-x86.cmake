# 32-bit Linux build on an x86_64 host: the toolchain that the package
# installs for controller libraries (g++ -m32; a preset may name clang-14
# for the fuzz targets), and the i386 OpenJDK for the bridge.
include(${CMAKE_CURRENT_LIST_DIR}/packaging/toolchain-x86-linux.cmake)
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-i386 CACHE PATH "32-bit JDK")
set(ENV{JAVA_HOME} ${JAVA_HOME})
