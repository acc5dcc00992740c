# quorvanetrace's command line on a trace that trace_maker writes here, in the
# detailed form: two runs, the second refused its objects (a second
# quorvaneInit with no loop stop or exit between), which only that form
# traces. The text report and the JSON report say so; the
# options and the errors behave.
#   -DTOOL= -DMAKER= -DEMULATOR=a|b -DMAKER_LAUNCHER=a|b -DSIM_DIR= -DVERSION= -DWORK= -DWINDOWS=
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" maker_launcher "${MAKER_LAUNCHER}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

if(WINDOWS)
  file(COPY ${SIM_DIR}/quorvaneir.dll ${SIM_DIR}/quorvaneir-2.dll DESTINATION ${WORK})
  set(library_path)
else()
  set(library_path LD_LIBRARY_PATH=${SIM_DIR})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=QUORVANE_SIM_SCENARIO QUORVANE_SIM_LOG=${WORK}/sim.log ${library_path}
          QUORVANEJNI_TRACE_DETAIL=on
          ${maker_launcher} ${MAKER} init version command:0/4/02000001 init exit
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/quorvanejnidebug.txt)
  fail("trace_maker did not write the trace (exit ${rc}):\n${out}\n${err}")
endif()

function(run_tool)
  cmake_parse_arguments(PARSE_ARGV 0 RUN "" "EXIT;STDOUT;STDERR" "ARGS")
  execute_process(COMMAND ${emulator} ${TOOL} ${RUN_ARGS} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc EQUAL RUN_EXIT)
    fail("quorvanetrace ${RUN_ARGS} exited with ${rc}, not ${RUN_EXIT}:\n${out}\n${err}")
  endif()
  set(${RUN_STDOUT} "${out}" PARENT_SCOPE)
  if(RUN_STDERR)
    set(${RUN_STDERR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

# The text: the file, each run and its findings.
run_tool(ARGS quorvanejnidebug.txt EXIT 0 STDOUT text)
foreach(expected
    "^quorvanejnidebug\\.txt: [0-9]+ lines, (LF|CR LF) line ends, detailed form, 2 runs\n"
    "\nrun 1: lines 1-[0-9]+, process [0-9]+, [^\n]*\n  init: succeeded \\(line [0-9]+\\)\n  IR1: loaded, initialisation returned 0, version 4\\.10\\.0021\n  IR2: loaded, initialisation returned 0\n  commands: 1 sent, 1 returned\n"
    "\nrun 2: lines [0-9]+-[0-9]+, process [0-9]+, [^\n]*\n  INIT FAILED \\(ANOTHER_INSTANCE, line [0-9]+\\): quorvaneInit refused: Quorvane_IR_Plugin_Wait_For_AEN_Semaphore is held by another instance"
    "  last lines:\n(    [0-9]+: [^\n]*\n)*    [0-9]+: [^\n]*quorvaneInit refused: ")
  if(NOT text MATCHES "${expected}")
    fail("the text report lacks '${expected}':\n${text}")
  endif()
endforeach()
if(text MATCHES "STILL INSIDE|LIBRARY THREAD HELD|not the bridge's")
  fail("the text report finds what is not there:\n${text}")
endif()

# The JSON: valid, and the same findings.
run_tool(ARGS --json quorvanejnidebug.txt EXIT 0 STDOUT json)
string(JSON runs LENGTH "${json}" runs)
string(JSON first_outcome GET "${json}" runs 0 init outcome)
string(JSON first_version GET "${json}" runs 0 libraries 0 version)
string(JSON first_calls GET "${json}" runs 0 callsReturned)
string(JSON second_code GET "${json}" runs 1 init code)
string(JSON unrecognised GET "${json}" unrecognisedLines)
if(NOT runs EQUAL 2 OR NOT first_outcome STREQUAL "succeeded" OR NOT first_version STREQUAL "4.10.0021" OR
   NOT first_calls EQUAL 1 OR NOT second_code STREQUAL "ANOTHER_INSTANCE" OR NOT unrecognised EQUAL 0)
  fail("the JSON report differs: ${runs} runs, ${first_outcome}, ${first_version}, ${first_calls}, ${second_code}, "
       "${unrecognised}:\n${json}")
endif()

run_tool(ARGS --version EXIT 0 STDOUT version)
if(NOT version STREQUAL "quorvanetrace ${VERSION}\n")
  fail("--version printed '${version}'")
endif()
run_tool(ARGS --tail 1 --longest 0 quorvanejnidebug.txt EXIT 0 STDOUT short)
if(NOT short MATCHES "  last lines:\n    [0-9]+: [^\n]*quorvaneInit refused: [^\n]*\n$" OR
   short MATCHES "  last lines:\n    [0-9]+: [^\n]*\n    ")
  fail("--tail 1 kept more than the last line:\n${short}")
endif()
run_tool(ARGS missing.txt EXIT 1 STDOUT ignored STDERR err)
if(NOT err MATCHES "^quorvanetrace: missing\\.txt: ")
  fail("a missing file was reported as '${err}'")
endif()
run_tool(EXIT 2 STDOUT ignored)
run_tool(ARGS --bogus quorvanejnidebug.txt EXIT 2 STDOUT ignored)
run_tool(ARGS --tail x quorvanejnidebug.txt EXIT 2 STDOUT ignored)
