# Install layout. Linux: the bridge and (optionally) the simulated controller
# libraries side by side in lib/quorvanejni/, where the bridge's RUNPATH
# ($ORIGIN) finds real controller libraries installed beside it; the jar in
# share/java/; aendump in bin/. Windows: everything the JVM loads in bin/, next
# to each other, as LoadLibraryA's search of the application folder expects.
include(GNUInstallDirs)

if(WIN32)
  set(QV_INSTALL_NATIVE_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(QV_INSTALL_NATIVE_DIR ${CMAKE_INSTALL_LIBDIR}/quorvanejni)
endif()

install(TARGETS quorvanejni
  LIBRARY DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge
  RUNTIME DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT bridge)
install_jar(quorvane_plugins DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT bridge)

if(TARGET aendump)
  install(TARGETS aendump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

# The simulated controller libraries are for development machines only:
# `cmake --install <build> --component simulator`.
foreach(sim quorvaneir_sim quorvaneir2_sim)
  if(TARGET ${sim})
    install(TARGETS ${sim}
      LIBRARY DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT simulator EXCLUDE_FROM_ALL
      RUNTIME DESTINATION ${QV_INSTALL_NATIVE_DIR} COMPONENT simulator EXCLUDE_FROM_ALL)
  endif()
endforeach()
if(EXISTS ${CMAKE_SOURCE_DIR}/sim/scenarios)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/scenarios/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvanejni/scenarios COMPONENT simulator EXCLUDE_FROM_ALL)
endif()
