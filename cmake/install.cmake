# Install layout, in components (cmake/packaging.cmake makes packages of them):
#   bridge       the bridge and its host, the Java API jars and Javadoc, the
#                README with the documents it links to, and a note on where
#                the controller libraries go (the only component that the
#                64-bit builds' packages hold)
#   tools        aendump and quorvanetrace
#   development  the controller-library contract: its C header, a CMake
#                package config (find_package(quorvanejni)) with a toolchain
#                file for 32-bit builds, and the sample controller library
#   sim          the simulated controller libraries, their scenarios, the
#                simulator and demo jars, and the simulator's sources as a
#                full sample implementation; not installed unless asked for
#   debian, debian-sim   what only the .deb files hold (cmake/packaging/debian.cmake)
# Every jar has its pom beside it.
# Linux: the bridge and (optionally) the simulated controller libraries side
# by side in lib/quorvanejni/, where the bridge's RUNPATH ($ORIGIN) finds real
# controller libraries installed beside it; the jars in share/java/, the
# Javadoc in share/doc/quorvanejni/api/; the tools in bin/. Windows: everything
# the JVM loads in bin/, next to each other, as LoadLibraryA's search of the
# application folder expects, and the two texts at the top.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The notes for administrators name the bridge of this build's word size:
# <note>.txt for the 32-bit bridge, <note>-x64.txt for the 64-bit one.
if(QV_BRIDGE_64)
  set(qv_note_variant -x64)
else()
  set(qv_note_variant "")
endif()
if(WIN32)
  set(QV_INSTALL_NATIVE_DIR ${CMAKE_INSTALL_BINDIR})
  set(QV_INSTALL_NOTES_DIR .)
  set(qv_controller_note ${CMAKE_SOURCE_DIR}/cmake/packaging/controller-libraries-windows${qv_note_variant}.txt)
  set(qv_note_newlines WIN32)
  set(qv_vendor_toolchain ${CMAKE_SOURCE_DIR}/cmake/packaging/toolchain-x86-windows.cmake)
  set(QV_OTHER_32_BIT_BUILD " (with Visual Studio: -A Win32)")
else()
  set(QV_INSTALL_NATIVE_DIR ${CMAKE_INSTALL_LIBDIR}/quorvanejni)
  set(QV_INSTALL_NOTES_DIR ${CMAKE_INSTALL_DOCDIR})
  set(qv_controller_note ${CMAKE_SOURCE_DIR}/cmake/packaging/controller-libraries-linux${qv_note_variant}.txt)
  set(qv_note_newlines UNIX)
  set(qv_vendor_toolchain ${CMAKE_SOURCE_DIR}/cmake/packaging/toolchain-x86-linux.cmake)
  set(QV_OTHER_32_BIT_BUILD "")
endif()
set(QV_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/quorvanejni)

# On Linux with its SONAME chain: libquorvanejni.so (what System.loadLibrary
# opens) -> libquorvanejni.so.<major> -> libquorvanejni.so.<version>, all in the
# one component.
install(TARGETS quorvanejni
  LIBRARY DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge NAMELINK_COMPONENT bridge
  RUNTIME DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge)
# The host process lies beside the bridge, which starts it from its own
# folder: built here, or for a 64-bit bridge taken from the 32-bit build.
if(TARGET quorvanejni-host)
  install(TARGETS quorvanejni-host RUNTIME DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge)
else()
  install(PROGRAMS ${QV_BRIDGE_DIR}/quorvanejni-host${CMAKE_EXECUTABLE_SUFFIX}
    DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge)
  # Stripped as the targets are (install/strip, CPACK_STRIP_FILES): that
  # applies to installed targets alone.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QV_INSTALL_NATIVE_DIR}/quorvanejni-host${CMAKE_EXECUTABLE_SUFFIX}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT bridge)
endif()
# The Java API with its sources and Javadoc jars, and the Javadoc as pages; the
# names carry the project's version.
get_target_property(qv_api_sources_jar quorvane_plugins_docs SOURCES_JAR)
get_target_property(qv_api_javadoc_jar quorvane_plugins_docs JAVADOC_JAR)
get_target_property(qv_api_javadoc_dir quorvane_plugins_docs JAVADOC_DIR)
get_target_property(qv_api_pom quorvane_plugins POM_FILE)
install_jar(quorvane_plugins DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT bridge)
install(FILES ${qv_api_sources_jar} ${qv_api_javadoc_jar} ${qv_api_pom}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT bridge)
install(DIRECTORY ${qv_api_javadoc_dir}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api COMPONENT bridge)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${QV_INSTALL_NOTES_DIR} COMPONENT bridge)
if(WIN32)
  # For administrators: a short text with Windows line ends, not the developers' README.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/packaging/README-windows${qv_note_variant}.txt ${CMAKE_BINARY_DIR}/packaging/README.txt
    @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION . COMPONENT bridge)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${QV_INSTALL_NOTES_DIR} COMPONENT bridge)
  # The documents the README links to, with their pictures, beside it.
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${QV_INSTALL_NOTES_DIR}/docs COMPONENT bridge
    FILES_MATCHING PATTERN "*.md" PATTERN "*.svg" PATTERN "diagrams" EXCLUDE)
endif()
set(VERSION ${PROJECT_VERSION})
configure_file(${qv_controller_note} ${CMAKE_BINARY_DIR}/packaging/CONTROLLER-LIBRARIES.txt @ONLY
  NEWLINE_STYLE ${qv_note_newlines})
install(FILES ${CMAKE_BINARY_DIR}/packaging/CONTROLLER-LIBRARIES.txt DESTINATION ${QV_INSTALL_NOTES_DIR}
  COMPONENT bridge)

foreach(tool aendump quorvanetrace)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  endif()
endforeach()

# The contract for vendors of controller libraries: the header and an imported
# interface target, quorvanejni::controller_library, whose config turns a
# 64-bit consumer away with the way to the toolchain file installed beside it;
# and the sample library, a CMake project of its own. No header of the
# bridge's own is installed.
install(FILES ${CMAKE_SOURCE_DIR}/include/quorvanejni/controller_library.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/quorvanejni COMPONENT development)
install(TARGETS qv_controller_contract EXPORT quorvanejniTargets COMPONENT development)
install(EXPORT quorvanejniTargets NAMESPACE quorvanejni:: DESTINATION ${QV_INSTALL_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/packaging/quorvanejniConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/quorvanejniConfig.cmake INSTALL_DESTINATION ${QV_INSTALL_CMAKE_DIR})
# ARCH_INDEPENDENT: the config, not the version check, refuses another pointer
# size, so that the refusal can say what to do.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/quorvanejniConfigVersion.cmake
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvanejniConfig.cmake
  ${CMAKE_BINARY_DIR}/packaging/quorvanejniConfigVersion.cmake
  DESTINATION ${QV_INSTALL_CMAKE_DIR} COMPONENT development)
install(FILES ${qv_vendor_toolchain} RENAME toolchain-x86.cmake DESTINATION ${QV_INSTALL_CMAKE_DIR}
  COMPONENT development)
set(qv_sample_dir ${CMAKE_INSTALL_DATADIR}/quorvanejni/sample)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/controller_library/ DESTINATION ${qv_sample_dir}/controller_library
  COMPONENT development)

# The simulated controller libraries are for development machines only:
# `cmake --install <build> --component sim`.
foreach(sim quorvaneir_sim quorvaneir2_sim)
  if(TARGET ${sim})
    install(TARGETS ${sim}
      LIBRARY DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT sim EXCLUDE_FROM_ALL
      RUNTIME DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT sim EXCLUDE_FROM_ALL)
  endif()
endforeach()
# With them the simulator's control commands and the demo, whose manifest finds
# the API and simulator jars beside it. As files: install_jar knows no
# EXCLUDE_FROM_ALL, and these stay out of a plain install.
get_target_property(qv_sim_jar quorvane_sim JAR_FILE)
get_target_property(qv_demo_jar quorvane_demo JAR_FILE)
get_target_property(qv_sim_pom quorvane_sim POM_FILE)
get_target_property(qv_demo_pom quorvane_demo POM_FILE)
install(FILES ${qv_sim_jar} ${qv_demo_jar} ${qv_sim_pom} ${qv_demo_pom}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT sim EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/scenarios/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvanejni/scenarios COMPONENT sim EXCLUDE_FROM_ALL)
# The simulator's sources as a full sample implementation of a controller
# library; like any, it builds on the installed contract alone.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/ DESTINATION ${qv_sample_dir}/sim COMPONENT sim EXCLUDE_FROM_ALL)

if(NOT WIN32)
  include(${CMAKE_SOURCE_DIR}/cmake/packaging/debian.cmake)
endif()
