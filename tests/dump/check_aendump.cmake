# Runs aendump once and checks its exit code, its standard output (the
# concatenation of the EXPECT_STDOUT files, or empty when none is given) and,
# when EXPECT_STDERR is given, that standard error matches that expression.
#   -DTOOL=path -DEMULATOR=w|x|y -DARGS=a|b|c -DINPUT=file
#   -DEXPECT_EXIT=zero|nonzero -DEXPECT_STDOUT=f1|f2 -DEXPECT_STDERR=regex
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
set(input_option)
if(DEFINED INPUT)
  set(input_option INPUT_FILE ${INPUT})
endif()
execute_process(COMMAND ${emulator} ${TOOL} ${args} ${input_option}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
# Standard output is in text mode on Windows.
string(REPLACE "\r\n" "\n" out "${out}")

if(EXPECT_EXIT STREQUAL "zero" AND NOT rc EQUAL 0)
  message(FATAL_ERROR "aendump exited with ${rc}, expected 0\nstderr:\n${err}")
elseif(EXPECT_EXIT STREQUAL "nonzero" AND rc EQUAL 0)
  message(FATAL_ERROR "aendump exited with 0, expected a failure")
endif()

set(expected "")
string(REPLACE "|" ";" expected_files "${EXPECT_STDOUT}")
foreach(file IN LISTS expected_files)
  file(READ ${file} part)
  string(APPEND expected "${part}")
endforeach()
if(DEFINED EXPECT_STDOUT_REGEX)
  if(NOT out MATCHES "${EXPECT_STDOUT_REGEX}")
    message(FATAL_ERROR "stdout does not match '${EXPECT_STDOUT_REGEX}':\n${out}")
  endif()
elseif(NOT out STREQUAL expected)
  message(FATAL_ERROR "stdout differs.\n--- expected\n${expected}--- got\n${out}---")
endif()

if(DEFINED EXPECT_STDERR AND NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "stderr does not match '${EXPECT_STDERR}':\n${err}")
endif()
