# What only the .deb files hold, in two components that CPack adds for its DEB
# generator alone (per_generator.cmake); `cmake --install` leaves them out:
#   debian      quorvanejni: the copyright and changelog files; the bridge
#               linked into the JVM's default JNI folder of its multiarch
#               tree (i386, or amd64 for the 64-bit bridge), where
#               System.loadLibrary finds it without
#               -Djava.library.path (the JVM opens the file the link leads to,
#               so $ORIGIN stays lib/quorvanejni/); the API's pom in Debian's
#               system Maven repository, with links to the jars
#   debian-sim  quorvanejni-sim (32-bit builds only): its copyright and
#               changelog, and the poms of the simulator and demo jars in that
#               repository
# The poms in the repository are the ones Debian's own Java packages install:
# cleaned by maven-repo-helper (mh_installpom), under the version and under
# "debian"; the jars are links to share/java/.
set(qv_debian_dir ${CMAKE_BINARY_DIR}/packaging/debian)
set(qv_deb_date "Fri, 25 Dec 2026 12:00:00 +0000")

if(QV_BRIDGE_64)
  set(qv_deb_packages quorvanejni)
  set(qv_jni_dir lib/x86_64-linux-gnu/jni)
  set(qv_maven_entries quorvane_plugins:quorvanejni)
else()
  set(qv_deb_packages quorvanejni quorvanejni-sim)
  set(qv_jni_dir lib/i386-linux-gnu/jni)
  set(qv_maven_entries quorvane_plugins:quorvanejni quorvane_sim:quorvanejni-sim quorvane_demo:quorvanejni-sim)
endif()

# copyright (machine-readable) and changelog.gz in each package's doc folder.
foreach(package ${qv_deb_packages})
  set(component debian)
  if(package STREQUAL "quorvanejni-sim")
    set(component debian-sim)
  endif()
  set(QV_DEB_PACKAGE ${package})
  set(QV_DEB_DATE ${qv_deb_date})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${qv_debian_dir}/${package}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${qv_debian_dir}/${package}/changelog @ONLY)
  # Debian wants it compressed at the highest level, without a time stamp.
  execute_process(COMMAND gzip -9nc INPUT_FILE ${qv_debian_dir}/${package}/changelog
    OUTPUT_FILE ${qv_debian_dir}/${package}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${qv_debian_dir}/${package}/copyright ${qv_debian_dir}/${package}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The JVM's default java.library.path on Debian holds lib/<multiarch>/jni.
file(MAKE_DIRECTORY ${qv_debian_dir}/jni)
file(CREATE_LINK ../../quorvanejni/libquorvanejni.so.${PROJECT_VERSION} ${qv_debian_dir}/jni/libquorvanejni.so
  SYMBOLIC)
install(FILES ${qv_debian_dir}/jni/libquorvanejni.so DESTINATION ${qv_jni_dir} COMPONENT debian EXCLUDE_FROM_ALL)

# Debian's system Maven repository: one folder per package, as mh_installpom
# lays it out below debian/<package>/ of its working folder.
find_program(QV_MH_INSTALLPOM mh_installpom)
if(NOT QV_MH_INSTALLPOM)
  message(WARNING "mh_installpom (maven-repo-helper) not found: the .deb files get no Maven repository entries")
  return()
endif()
set(qv_mh_work ${qv_debian_dir}/maven-repo-helper)
file(REMOVE_RECURSE ${qv_mh_work})
file(MAKE_DIRECTORY ${qv_mh_work}/debian)
string(REPLACE "." "/" qv_group_path ${QV_MAVEN_GROUP})
foreach(entry ${qv_maven_entries})
  string(REPLACE ":" ";" entry ${entry})
  list(GET entry 0 jar_target)
  list(GET entry 1 package)
  get_target_property(pom ${jar_target} POM_FILE)
  get_target_property(artifact ${jar_target} MAVEN_ARTIFACT)
  execute_process(COMMAND ${QV_MH_INSTALLPOM} -p${package} ${pom} WORKING_DIRECTORY ${qv_mh_work}
    COMMAND_ERROR_IS_FATAL ANY)
  # From <group>/<artifact>/<version>/ up to share/.
  string(REGEX REPLACE "[^/]+" ".." up "maven-repo/${qv_group_path}/${artifact}/version")
  set(folder ${qv_mh_work}/debian/${package}/usr/share/maven-repo/${qv_group_path}/${artifact})
  set(jars ${artifact}-${PROJECT_VERSION}.jar)
  if(jar_target STREQUAL "quorvane_plugins")
    list(APPEND jars ${artifact}-${PROJECT_VERSION}-sources.jar ${artifact}-${PROJECT_VERSION}-javadoc.jar)
  endif()
  foreach(jar ${jars})
    file(CREATE_LINK ${up}/java/${jar} ${folder}/${PROJECT_VERSION}/${jar} SYMBOLIC)
  endforeach()
  file(CREATE_LINK ${up}/java/${artifact}-${PROJECT_VERSION}.jar ${folder}/debian/${artifact}-debian.jar SYMBOLIC)
endforeach()
install(DIRECTORY ${qv_mh_work}/debian/quorvanejni/usr/share/maven-repo
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR} COMPONENT debian EXCLUDE_FROM_ALL)
if(NOT QV_BRIDGE_64)
  install(DIRECTORY ${qv_mh_work}/debian/quorvanejni-sim/usr/share/maven-repo
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR} COMPONENT debian-sim EXCLUDE_FROM_ALL)
endif()
