# Checks the export table of quorvanejni.dll as the JVM's binding by name
# needs it: a PE32 image (PE32+ for the 64-bit bridge) exporting exactly the twelve JNI short names of the
# plugin classes and the four of plugins.QuorvaneDiagnostics,
# undecorated (a stdcall name left as Java_..._quorvaneInit@8 would never
# bind), and needing no MinGW runtime DLL beside it.
# Usage: cmake -DOBJDUMP=<objdump of the target> -DDLL=<quorvanejni.dll> -DFORMAT=PE32|PE32+
#              -P export_table_check.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed (${rc})")
endif()

set(problems "")
if(FORMAT STREQUAL "PE32+")
  set(magic "020b[ \t]+\\(PE32\\+\\)")
else()
  set(magic "010b[ \t]+\\(PE32\\)")
endif()
if(NOT dump MATCHES "Magic[ \t]+${magic}")
  string(APPEND problems "not a ${FORMAT} image\n")
endif()

# The name pointer table: lines "\t[   0] Name" up to the next empty line.
# Square brackets mean something in CMake lists, so they go before splitting.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
string(REPLACE "[Ordinal/Name Pointer] Table\n" "" table "${table}")
string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] ([^\n]*)\n" "\\1;" exported "${table}")
list(REMOVE_ITEM exported "")
foreach(name ${exported})
  if(name MATCHES "@")
    string(APPEND problems "decorated export: ${name}\n")
  endif()
endforeach()

set(expected "")
foreach(class QuorvanePlugin QuorvaneIRPlugin)
  foreach(method quorvaneInit quorvaneExit processNativeCommand getVersion startCallbackThread stopCallbackThread)
    list(APPEND expected "Java_plugins_${class}_${method}")
  endforeach()
endforeach()
list(APPEND expected Java_plugins_QuorvaneDiagnostics_lastInitFailure
  Java_plugins_QuorvaneDiagnostics_isCallbackLoopParked Java_plugins_QuorvaneDiagnostics_hostState
  Java_plugins_QuorvaneDiagnostics_awaitHostDeath)
list(SORT expected)
set(sorted_exported ${exported})
list(SORT sorted_exported)
if(NOT sorted_exported STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${exported} "")
  set(extra ${exported})
  list(REMOVE_ITEM extra ${expected} "")
  string(APPEND problems "export names differ\n  missing: ${missing}\n  unexpected: ${extra}\n")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import ${imports})
  if(import MATCHES "(libstdc\\+\\+|libgcc|libwinpthread)")
    string(APPEND problems "needs a runtime DLL: ${import}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL}:\n${problems}")
endif()
list(LENGTH exported count)
message(STATUS "${count} undecorated exports; imports: ${imports}")
