# Install layout. Linux: the bridge and (optionally) the simulated controller
# libraries side by side in lib/quorvanejni/, where the bridge's RUNPATH
# ($ORIGIN) finds real controller libraries installed beside it; the jars in
# share/java/, the Javadoc in share/doc/quorvanejni/api/; aendump in bin/. Windows: everything the JVM loads in bin/, next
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
# The Java API with its sources and Javadoc jars, and the Javadoc as pages; the
# names carry the project's version.
get_target_property(qv_api_jar quorvane_plugins JAR_FILE)
get_target_property(qv_api_sources_jar quorvane_plugins_docs SOURCES_JAR)
get_target_property(qv_api_javadoc_jar quorvane_plugins_docs JAVADOC_JAR)
get_target_property(qv_api_javadoc_dir quorvane_plugins_docs JAVADOC_DIR)
install(FILES ${qv_api_jar} ${qv_api_sources_jar} ${qv_api_javadoc_jar}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT bridge)
install(DIRECTORY ${qv_api_javadoc_dir}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/api COMPONENT bridge)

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
# With them the simulator's control commands and the demo, whose manifest finds
# the API and simulator jars beside it.
get_target_property(qv_sim_jar quorvane_sim JAR_FILE)
get_target_property(qv_demo_jar quorvane_demo JAR_FILE)
install(FILES ${qv_sim_jar} ${qv_demo_jar}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT simulator EXCLUDE_FROM_ALL)
if(EXISTS ${CMAKE_SOURCE_DIR}/sim/scenarios)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/sim/scenarios/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvanejni/scenarios COMPONENT simulator EXCLUDE_FROM_ALL)
endif()
