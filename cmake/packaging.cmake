# Packages made by CPack from the install components (cmake/install.cmake).
# The 32-bit builds make two per platform: the package, with the bridge, the
# tools and the contract for vendors, and the simulator's package beside it,
# which the package leaves out.
#   linux-x86:   quorvanejni_<version>_i386.deb, quorvanejni-sim_<version>_i386.deb,
#                quorvanejni-<version>-linux-x86.tar.gz, quorvanejni-sim-<version>-linux-x86.tar.gz
#   windows-x86: quorvanejni-<version>-windows-x86.zip, quorvanejni-sim-<version>-windows-x86.zip
# The 64-bit builds make the package for 64-bit JVMs alone: the 64-bit bridge
# with the 32-bit host beside it, the Java API and the documents. The tools,
# the contract and the simulator are 32-bit code (or for 32-bit code): they
# stay the 32-bit packages' business.
#   linux-x64:   quorvanejni_<version>_amd64.deb, quorvanejni-<version>-linux-x64.tar.gz
#   windows-x64: quorvanejni-<version>-windows-x64.zip
# `cpack --preset <platform>` after a build, or `cmake --workflow --preset <platform>-package`.
if(QV_BRIDGE_64)
  set(qv_word x64)
else()
  set(qv_word x86)
endif()
if(WIN32)
  set(qv_platform windows-${qv_word})
  set(CPACK_GENERATOR ZIP)
else()
  set(qv_platform linux-${qv_word})
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME quorvanejni)
set(CPACK_PACKAGE_VENDOR "${QV_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QV_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
if(QV_BRIDGE_64)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "JNI bridge for 64-bit JVMs to 32-bit RAID controller libraries")
else()
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "32-bit JNI bridge between Java and RAID controller libraries")
endif()
set(CPACK_PACKAGE_FILE_NAME quorvanejni-${PROJECT_VERSION}-${qv_platform})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# One package per group; the sim component is not part of the default one.
# The DEB generator adds the components of CPACK_QV_DEBIAN_COMPONENTS
# (per_generator.cmake).
if(QV_BRIDGE_64)
  set(CPACK_COMPONENTS_ALL bridge)
  set(CPACK_QV_DEBIAN_COMPONENTS debian)
else()
  set(CPACK_COMPONENTS_ALL bridge tools development sim)
  set(CPACK_QV_DEBIAN_COMPONENTS debian debian-sim)
endif()
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Both archives unpack into the same folder, quorvanejni-<version>-<platform>/, so
# that the simulated libraries land beside the bridge, where it finds them.
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/packaging/per_generator.cmake)
set(CPACK_ARCHIVE_MAIN_FILE_NAME quorvanejni-${PROJECT_VERSION}-${qv_platform})
set(CPACK_ARCHIVE_SIM_FILE_NAME quorvanejni-sim-${PROJECT_VERSION}-${qv_platform})

# Debian: the bridge's own dependencies come from dpkg-shlibdeps; with the C++
# runtime linked in (cmake/shipped_binary.cmake) that is the C library alone.
if(QV_BRIDGE_64 AND NOT WIN32)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  # The 32-bit host needs the i386 C library, through multiarch; dpkg-shlibdeps
  # would name it without the architecture, which the amd64 C library would
  # satisfy. Its version is the newest symbol version the host binds to.
  execute_process(COMMAND objdump -T ${QV_HOST_32} OUTPUT_VARIABLE qv_host_symbols
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+" qv_glibc_versions "${qv_host_symbols}")
  list(TRANSFORM qv_glibc_versions REPLACE "GLIBC_" "")
  list(SORT qv_glibc_versions COMPARE NATURAL ORDER DESCENDING)
  list(GET qv_glibc_versions 0 qv_host_glibc)
  set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "libc6:i386 (>= ${qv_host_glibc})")
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION java)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME quorvanejni)
set(CPACK_DEBIAN_SIM_PACKAGE_NAME quorvanejni-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_DEPENDS "quorvanejni (= ${PROJECT_VERSION})")
if(QV_BRIDGE_64)
  set(CPACK_DEBIAN_MAIN_DESCRIPTION "The bridge for 64-bit JVMs (libquorvanejni.so), the 32-bit
quorvanejni-host beside it, which runs the 32-bit controller libraries, and
the Java API jars with their poms and Javadoc.")
else()
  set(CPACK_DEBIAN_MAIN_DESCRIPTION "The bridge (libquorvanejni.so), the Java API jars with their poms
and Javadoc, aendump, quorvanetrace, and the controller-library contract (C
header, CMake package config with a 32-bit toolchain file, a sample
controller library).")
endif()
set(CPACK_DEBIAN_SIM_DESCRIPTION "The simulator: stand-ins for both controller libraries, driven by
scenario files, the demo, and the simulator's sources as a sample
implementation of a controller library.")

include(CPack)
cpack_add_component_group(main DISPLAY_NAME "quorvanejni")
cpack_add_component_group(sim DISPLAY_NAME "quorvanejni simulator")
cpack_add_component(bridge GROUP main)
cpack_add_component(tools GROUP main)
cpack_add_component(development GROUP main)
cpack_add_component(sim GROUP sim DEPENDS bridge)
cpack_add_component(debian GROUP main)
cpack_add_component(debian-sim GROUP sim)
