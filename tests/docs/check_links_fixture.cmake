# Runs the link checker on the fixture and fails unless it reports exactly
# the broken links of expected.txt, and fails the run.
execute_process(COMMAND ${CHECKER} ${FIXTURE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${FIXTURE}/expected.txt expected)
if(rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "the link checker did not report the fixture's broken links (exit ${rc}).\n"
    "Expected:\n${expected}Got:\n${out}${err}")
endif()
