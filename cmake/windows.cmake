# SPDX-License-Identifier: MIT
# Windows programs: a version resource (file version, product name), the icon
# and a manifest (UTF-8 code page) in every .exe, and its console switched to
# UTF-8 while it runs (resources/windows/consoleutf8.cpp).
function(ksw_windows_program target description)
  if(NOT WIN32)
    return()
  endif()
  set(KSW_RC_TARGET ${target})
  set(KSW_RC_DESCRIPTION "${description}")
  set(KSW_RC_ICON ${PROJECT_SOURCE_DIR}/resources/icons/ksw560m.ico)
  set(KSW_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.manifest.in ${KSW_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/resources/windows/program.rc.in ${CMAKE_BINARY_DIR}/windows/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/windows/${target}.rc
                                   ${PROJECT_SOURCE_DIR}/resources/windows/consoleutf8.cpp)
endfunction()
