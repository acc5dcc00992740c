file(REMOVE_RECURSE ${PREFIX})
foreach(component bridge development sim)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component ${component}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "install of ${component} failed")
  endif()
endforeach()
set(jars ${PREFIX}/share/java)
set(api ${jars}/quorvane-plugins-${VERSION}.jar)
foreach(file ${api} ${jars}/quorvane-plugins-${VERSION}-sources.jar ${jars}/quorvane-plugins-${VERSION}-javadoc.jar
        ${jars}/quorvane-sim-${VERSION}.jar ${jars}/quorvane-demo-${VERSION}.jar
        ${jars}/quorvane-plugins-${VERSION}.pom ${jars}/quorvane-sim-${VERSION}.pom ${jars}/quorvane-demo-${VERSION}.pom
        ${PREFIX}/share/doc/quorvanejni/LICENSE
        ${PREFIX}/share/doc/quorvanejni/api/index.html ${PREFIX}/lib/quorvanejni/libquorvanejni.so
        ${PREFIX}/include/quorvanejni/controller_library.h ${PREFIX}/lib/cmake/quorvanejni/quorvanejniConfig.cmake
        ${PREFIX}/lib/cmake/quorvanejni/toolchain-x86.cmake
        ${PREFIX}/share/quorvanejni/sample/controller_library/CMakeLists.txt)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The contract is the only header: nothing of the bridge's own goes out.
file(GLOB_RECURSE headers RELATIVE ${PREFIX} ${PREFIX}/*.h ${PREFIX}/*.hpp)
list(FILTER headers EXCLUDE REGEX "^share/quorvanejni/sample/sim/")
if(NOT headers STREQUAL "include/quorvanejni/controller_library.h")
  message(FATAL_ERROR "installed headers beyond the contract: ${headers}")
endif()

set(work ${PREFIX}/work)
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${JAVAC} --release 8 -Xlint:all -Xlint:-options -Werror -d ${work} -cp ${api} ${EXAMPLE}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's example did not compile for Java 8 against ${api}")
endif()
# A lock folder of its own, so these named objects meet no other test's.
function(run_java what expected)
  cmake_parse_arguments(PARSE_ARGV 2 run "" "" ENVIRONMENT)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=QUORVANE_SIM_SCENARIO ${run_ENVIRONMENT}
            ${PRIVATE_NAMES} ${JAVA} -Xcheck:jni -XX:-UsePerfData -Djava.library.path=${PREFIX}/lib/quorvanejni ${run_UNPARSED_ARGUMENTS}
    WORKING_DIRECTORY ${work}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT "${out}${err}" MATCHES "${expected}" OR "${out}${err}" MATCHES "WARNING in native method")
    message(FATAL_ERROR "${what} did not work with the installed bridge (exit ${rc}):\n${out}\n${err}")
  endif()
endfunction()
# The version reply proves that the bridge found the controller libraries beside it.
run_java("the README's example" "controller 0x02000001: status 0, version 7\\.02\\.0005" -cp ${api}:${work}
  QuorvaneExample 100)
run_java("the installed demo" "done: every step worked" -jar ${jars}/quorvane-demo-${VERSION}.jar
  --seconds 5 --events 1)

# The sample controller library, built from the installed tree the way a
# vendor starts (its toolchain file, the installed contract alone), works with
# the installed bridge: found first through LD_LIBRARY_PATH, it answers the
# version command and reports an event from its own thread through the
# callback the bridge planted.
set(sample ${PREFIX}/share/quorvanejni/sample/controller_library)
set(toolchain ${PREFIX}/lib/cmake/quorvanejni/toolchain-x86.cmake)
set(vendor ${PREFIX}/vendor-build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${sample} -B ${vendor} --toolchain ${toolchain}
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${vendor} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sample library did not build against the installed contract:\n${out}\n${err}")
endif()
run_java("the sample library" "controller 0x02000001: status 0, version 9\\.87\\.0654.*event 4242: vendor event"
  -cp ${api}:${work} QuorvaneExample 1000 ENVIRONMENT LD_LIBRARY_PATH=${vendor})

# The contract is for 32-bit code only: a 64-bit build is told how to make a
# 32-bit one.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${sample} -B ${PREFIX}/vendor-build-64 -DCMAKE_PREFIX_PATH=${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err_one_line "${err}")
string(REPLACE "." "\\." toolchain_pattern "${toolchain}")
if(rc EQUAL 0 OR NOT err_one_line MATCHES
   "the controller-library contract is 32-bit: configure with --toolchain ${toolchain_pattern} in a fresh build folder")
  message(FATAL_ERROR "a 64-bit build was not refused the 32-bit contract with its toolchain (exit ${rc}):\n${out}\n${err}")
endif()

# Maven, as the README tells a Java team: the installed jar, its pom, sources
# and Javadoc into a local repository with the README's one command, then a
# project that depends on them, built offline for Java 8, run on the 32-bit JVM.
if(NOT MVN)
  message(FATAL_ERROR "mvn not found: bash scripts/setup.sh installs Debian's maven")
endif()
set(maven ${PREFIX}/maven)
set(mvn ${MVN} -B -q -s ${MAVEN_TESTS}/settings.xml -Dmaven.repo.local=${maven}/repository)
execute_process(COMMAND ${mvn} install:install-file -Dfile=${api} -DpomFile=${jars}/quorvane-plugins-${VERSION}.pom
                        -Dsources=${jars}/quorvane-plugins-${VERSION}-sources.jar
                        -Djavadoc=${jars}/quorvane-plugins-${VERSION}-javadoc.jar
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mvn install:install-file of the installed jar failed (exit ${rc}):\n${out}\n${err}")
endif()
file(COPY ${MAVEN_TESTS}/project/ DESTINATION ${maven}/project)
execute_process(COMMAND ${mvn} -Dquorvanejni.version=${VERSION} package WORKING_DIRECTORY ${maven}/project
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the Maven project did not build offline against the installed jar (exit ${rc}):\n${out}\n${err}")
endif()
file(READ ${maven}/project/target/classes/example/MavenUser.class major OFFSET 6 LIMIT 2 HEX)
if(NOT major STREQUAL "0034")
  message(FATAL_ERROR "maven.compiler.release 8 gave class-file version 0x${major}, not 0x0034")
endif()
string(REPLACE "." "\\." bridge_version "${BRIDGE_VERSION}")
run_java("the Maven project" "maven-user: ${bridge_version} QuorvaneIR Version.* \\| controller: status 0, version 7\\.02\\.0005"
  -cp ${maven}/project/target/maven-user.jar:${maven}/repository/org/example/quorvanejni/quorvane-plugins/${VERSION}/quorvane-plugins-${VERSION}.jar
  example.MavenUser)
