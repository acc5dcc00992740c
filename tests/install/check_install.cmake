file(REMOVE_RECURSE ${PREFIX})
foreach(component bridge simulator)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component ${component}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install of ${component} failed")
  endif()
endforeach()
set(work ${PREFIX}/work)
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${JAVAC} -d ${work} -cp ${PREFIX}/share/java/quorvane_plugins.jar ${PROBE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "probe did not compile")
endif()
# A lock folder of its own, so these named objects meet no other test's.
execute_process(
  COMMAND ${PRIVATE_NAMES} ${JAVA} -Xcheck:jni -Djava.library.path=${PREFIX}/lib/quorvanejni
          -cp ${PREFIX}/share/java/quorvane_plugins.jar:${work} InstallProbe
  WORKING_DIRECTORY ${work}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err MATCHES "init=true exit=true" OR out MATCHES "WARNING" OR err MATCHES "WARNING")
  message(FATAL_ERROR "installed bridge did not find its controller libraries:\n${out}\n${err}")
endif()
