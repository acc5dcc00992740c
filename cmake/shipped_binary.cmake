# What every binary that goes into a package gets, by qv_shipped_binary(target
# file-name description):
# - Windows: a VERSIONINFO resource (file and product version from the
#   project's version), compiled by MinGW's windres.
# - Linux: libstdc++ and libgcc linked in, as on Windows, so that the package
#   needs nothing beyond the C library: a bundled 32-bit JRE brings no
#   libstdc++, and the copy stays private to the binary (only the Java_*
#   natives are exported). Sanitizer builds turn it off (QV_STATIC_CXX_RUNTIME),
#   since their runtime must see every allocation.
option(QV_STATIC_CXX_RUNTIME "Link the C++ runtime into the shipped Linux binaries" ON)
if(WIN32)
  enable_language(RC)
endif()

function(qv_shipped_binary target file_name description)
  if(WIN32)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(QV_RC_FILE_TYPE VFT_APP)
    else()
      set(QV_RC_FILE_TYPE VFT_DLL)
    endif()
    set(QV_RC_FILE_NAME ${file_name})
    set(QV_RC_DESCRIPTION ${description})
    foreach(part MAJOR MINOR PATCH TWEAK)
      set(QV_RC_${part} 0)
      if(NOT "${PROJECT_VERSION_${part}}" STREQUAL "")
        set(QV_RC_${part} ${PROJECT_VERSION_${part}})
      endif()
    endforeach()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/version_info.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
  elseif(QV_STATIC_CXX_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
