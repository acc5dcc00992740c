# Finds the JNI headers and the Java tools for the target.
# Linux: the 32-bit OpenJDK through FindJNI/FindJava.
# Windows (cross): FindJNI cannot work, so the platform-neutral jni.h of the
# host JDK is used with a jni_md.h of our own for 32-bit Windows.
find_package(Java 17 REQUIRED COMPONENTS Development Runtime)
include(UseJava)

if(WIN32)
  get_filename_component(_qv_jdk_bin ${Java_JAVAC_EXECUTABLE} DIRECTORY)
  get_filename_component(_qv_jdk ${_qv_jdk_bin}/.. REALPATH)
  find_path(QV_JNI_INCLUDE jni.h PATHS /usr/lib/jvm/java-17-openjdk-i386/include ${_qv_jdk}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  add_library(qv_jni INTERFACE)
  target_include_directories(qv_jni INTERFACE ${QV_JNI_INCLUDE} ${CMAKE_SOURCE_DIR}/cmake/win32-jni)
else()
  # The Java tests load the bridge, so the JVM that runs them must have the
  # bridge's data model, whichever JDK is the system's default.
  math(EXPR _qv_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  execute_process(COMMAND ${Java_JAVA_EXECUTABLE} -XshowSettings:properties -version
    ERROR_VARIABLE _qv_java_settings OUTPUT_QUIET)
  if(NOT _qv_java_settings MATCHES "sun\\.arch\\.data\\.model = ${_qv_bits}")
    message(FATAL_ERROR "${Java_JAVA_EXECUTABLE} is not a ${_qv_bits}-bit JVM; set JAVA_HOME to a ${_qv_bits}-bit JDK"
      " (/usr/lib/jvm/java-17-openjdk-i386 or -amd64 on Debian)")
  endif()
  find_package(JNI REQUIRED OPTIONAL_COMPONENTS JVM)
  add_library(qv_jni INTERFACE)
  # Headers only: the virtual machine that loads the bridge provides libjvm.
  target_include_directories(qv_jni INTERFACE ${JNI_INCLUDE_DIRS})
endif()
