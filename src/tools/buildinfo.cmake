# SPDX-License-Identifier: MIT
# Writes OUT (buildinfo.h) with the version and the commit the program is
# built from, at every build; the file is touched only when it changes, so
# an unchanged commit rebuilds nothing. Called as
#   cmake -DSOURCE_DIR=... -DOUT=... -DVERSION=... -P buildinfo.cmake
set(build "unknown")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%h\ %cs
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND commit)
    set(build "${commit}")
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      string(APPEND build " (changed)")
    endif()
  endif()
endif()
set(text "// Written by src/tools/buildinfo.cmake at build time.
#pragma once
#define KSW560M_VERSION \"${VERSION}\"
#define KSW560M_BUILD \"${build}\"
")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
