# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (posix threads:
# Qt needs std::thread and std::mutex). Used for Qt itself (through
# scripts/build-windows.sh) and for the tool (the `windows` preset).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Target libraries and headers come from the mingw sysroot and from the Qt
# built for Windows (KSW560M_WINDOWS_QT, set by the preset); programs such as
# moc and lrelease from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(DEFINED ENV{KSW560M_WINDOWS_QT})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{KSW560M_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
