# Read by CPack once per generator (CPACK_PROJECT_CONFIG_FILE): only the
# archives get a top folder; a .deb installs below / as it is, and only the
# .deb files hold what Debian asks of its packages (cmake/packaging/debian.cmake).
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  list(APPEND CPACK_COMPONENTS_ALL ${CPACK_QV_DEBIAN_COMPONENTS})
endif()
