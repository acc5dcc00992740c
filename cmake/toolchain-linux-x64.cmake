# 64-bit Linux build of the bridge for 64-bit JVMs: g++ and the amd64 OpenJDK.
# The controller libraries stay 32-bit code, run by the 32-bit host of the
# linux-x86 build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
if(NOT CMAKE_C_COMPILER)
  set(CMAKE_C_COMPILER gcc)
endif()
if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER g++)
endif()
set(JAVA_HOME /usr/lib/jvm/java-17-openjdk-amd64 CACHE PATH "64-bit JDK")
set(ENV{JAVA_HOME} ${JAVA_HOME})
set(CMAKE_LIBRARY_ARCHITECTURE x86_64-linux-gnu)
