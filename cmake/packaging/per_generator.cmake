# Read by CPack once per generator (CPACK_PROJECT_CONFIG_FILE): only the
# archives get a top folder; a .deb installs below / as it is.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
