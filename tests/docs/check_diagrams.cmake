# Renders each picture's source (docs/diagrams/<name>.dot) and fails when the
# checked-in picture (docs/images/<name>.svg) differs from it, or when either
# folder holds a file that DIAGRAMS does not name.
#   cmake -DDOT=<dot> -DDOCS=<docs folder> -DDIAGRAMS=a,b -DWORK=<scratch folder> -P check_diagrams.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DOT)
  message(FATAL_ERROR "dot not found: bash scripts/setup.sh installs graphviz")
endif()
string(REPLACE "," ";" diagrams "${DIAGRAMS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(failures "")
foreach(diagram IN LISTS diagrams)
  set(source ${DOCS}/diagrams/${diagram}.dot)
  set(picture ${DOCS}/images/${diagram}.svg)
  execute_process(COMMAND ${DOT} -Tsvg ${source} -o ${WORK}/${diagram}.svg
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND failures "\n  docs/diagrams/${diagram}.dot does not render: ${err}")
  elseif(NOT EXISTS ${picture})
    string(APPEND failures "\n  docs/images/${diagram}.svg is missing")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${diagram}.svg ${picture} RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      string(APPEND failures "\n  docs/images/${diagram}.svg is not what docs/diagrams/${diagram}.dot renders to")
    endif()
  endif()
endforeach()

# A source or a picture outside the list is one the build never renders.
file(GLOB sources RELATIVE ${DOCS}/diagrams ${DOCS}/diagrams/*)
file(GLOB pictures RELATIVE ${DOCS}/images ${DOCS}/images/*)
foreach(file IN LISTS sources pictures)
  get_filename_component(name ${file} NAME_WE)
  if(NOT name IN_LIST diagrams)
    string(APPEND failures "\n  ${file} belongs to no picture of QV_DIAGRAMS (docs/CMakeLists.txt)")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The documents' pictures have drifted from their sources:${failures}\n"
    "Render them anew with: cmake --build --preset linux-x86 --target qv_diagrams_update")
endif()
