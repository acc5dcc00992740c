# QV_SANITIZE builds every target of the tree under a sanitizer, through the
# interface target qv_sanitize that the top CMakeLists links into everything:
#   address   AddressSanitizer and UndefinedBehaviorSanitizer (linux-x86-asan)
#   fuzzer    the same, and libFuzzer's coverage, with clang (linux-x86-fuzz)
#   thread    ThreadSanitizer, 64-bit with clang; only the modules that hold no
#             32-bit layout are built then (linux-x64-tsan)
set(QV_SANITIZE "" CACHE STRING "Sanitizer for the whole build: address, fuzzer, thread, or empty")
set_property(CACHE QV_SANITIZE PROPERTY STRINGS "" address fuzzer thread)

add_library(qv_sanitize INTERFACE)
if(QV_SANITIZE STREQUAL "address")
  set(_qv_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_compile_options(qv_sanitize INTERFACE ${_qv_flags})
  target_link_options(qv_sanitize INTERFACE -fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "fuzzer")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QV_SANITIZE=fuzzer needs clang (libFuzzer): the linux-x86-fuzz preset")
  endif()
  # The fuzz programs themselves add -fsanitize=fuzzer (libFuzzer's main).
  set(_qv_flags -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
      -fno-sanitize-recover=undefined)
  target_compile_options(qv_sanitize INTERFACE ${_qv_flags})
  target_link_options(qv_sanitize INTERFACE -fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "thread")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    message(FATAL_ERROR "QV_SANITIZE=thread needs 64-bit clang: the linux-x64-tsan preset")
  endif()
  target_compile_options(qv_sanitize INTERFACE -g -O1 -fsanitize=thread)
  target_link_options(qv_sanitize INTERFACE -fsanitize=thread)
elseif(NOT QV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QV_SANITIZE=${QV_SANITIZE}: address, fuzzer, thread, or empty")
endif()
link_libraries(qv_sanitize)
