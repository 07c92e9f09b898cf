# SPDX-License-Identifier: MIT
# Checks the layering of src/ (run by the test `layering`):
#  - serial and protocol link only Qt Core, SerialPort and Network;
#  - files, operations, records and the service session link no Qt Widgets,
#    not even through a library of ours;
#  - no library links one of a higher floor;
#  - no source of serial, protocol, files, operations or records names a
#    widget class;
#  - no #include of a src/screens header outside src/screens, src/app and
#    src/tools.
# LINKS: the file written by tests/layering/CMakeLists.txt, one line per
# library: "<target> <floor number> <floor name> <link>,<link>,...".
cmake_minimum_required(VERSION 3.21)

set(problems "")
macro(problem text)
  string(APPEND problems "  ${text}\n")
endmacro()

file(STRINGS "${LINKS}" lines)
set(ours "")
foreach(line IN LISTS lines)
  string(REPLACE " " ";" f "${line}")
  list(GET f 0 t)
  list(APPEND ours ${t})
  list(GET f 1 floor_${t})
  list(GET f 2 name_${t})
  list(LENGTH f n)
  if(n GREATER 3)
    list(GET f 3 l)
    string(REPLACE "," ";" links_${t} "${l}")
  else()
    set(links_${t} "")
  endif()
endforeach()

# Every library of ours and every Qt module one library reaches through its
# links, its own included.
function(reach t out)
  set(seen "")
  set(queue ${t})
  while(queue)
    list(POP_FRONT queue x)
    if(x IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${x})
    if(DEFINED links_${x})
      list(APPEND queue ${links_${x}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

foreach(t IN LISTS ours)
  set(floor ${floor_${t}})
  set(name ${name_${t}})
  foreach(l IN LISTS links_${t})
    if(l IN_LIST ours AND floor_${l} GREATER floor)
      problem("${t} (${name}) links ${l} of the floor above, ${name_${l}}")
    endif()
  endforeach()
  reach(${t} reached)
  foreach(l IN LISTS reached)
    if(NOT l MATCHES "^Qt6?::")
      continue()
    endif()
    if(name STREQUAL "serial" OR name STREQUAL "protocol")
      if(NOT l MATCHES "^Qt6?::(Core|SerialPort|Network)$")
        problem("${t} (${name}) reaches ${l}: only Qt Core, SerialPort and Network belong there")
      endif()
    elseif(name MATCHES "^(files|operations|records|session)$")
      if(l MATCHES "^Qt6?::Widgets$")
        problem("${t} (${name}) reaches Qt Widgets")
      endif()
    endif()
  endforeach()
endforeach()

# Widget classes named in the floors without widgets.
foreach(dir serial protocol files operations records)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${dir}/*.h" "${SOURCE_DIR}/src/${dir}/*.cpp")
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "QWidget|QLabel|QScrollBar|QtWidgets")
    if(hits)
      file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
      problem("${rel} names a widget class")
    endif()
  endforeach()
endforeach()

# Headers of the screens included below them.
file(GLOB_RECURSE screen_headers "${SOURCE_DIR}/src/screens/*.h")
set(screen_names "")
foreach(h IN LISTS screen_headers)
  get_filename_component(h "${h}" NAME)
  list(APPEND screen_names "${h}")
endforeach()
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
foreach(f IN LISTS sources)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  if(rel MATCHES "^src/(screens|app|tools)/")
    continue()
  endif()
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${inc}")
    get_filename_component(header "${header}" NAME)
    if(header IN_LIST screen_names)
      problem("${rel} includes ${header} of src/screens")
    endif()
  endforeach()
endforeach()

list(LENGTH ours count)
if(problems)
  message(FATAL_ERROR "layering broken:\n${problems}")
endif()
message(STATUS "layering holds for ${count} libraries")
