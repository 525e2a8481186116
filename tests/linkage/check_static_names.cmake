# SPDX-License-Identifier: MIT
# Links the example program with libveldran.a and with a definition of its own of every name that
# the library's objects define for the linker (AllocBlock, LoadSource, the standard library's
# inline functions, ...): an engine whose own names are the library's. The link must succeed and
# the program must convert MODULE into the bytes veldran writes, so the library's calls reach its
# own code, not the program's.
#   cmake -DNM=nm -DCC=cc -DOBJECTS=x.o|y.o -DLIBRARY=libveldran.a -DRUNTIME=stdc++|m
#         -DINCLUDE=dir -DEXAMPLE=convert.c -DVELDRAN=veldran -DMODULE=demo.mod -DWORK=dir
#         -P check_static_names.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" objects "${OBJECTS}")
string(REPLACE "|" ";" runtime "${RUNTIME}")
list(TRANSFORM runtime PREPEND -l)

execute_process(COMMAND ${NM} -g --defined-only ${objects}
  RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} -g --defined-only (status ${status}):\n${said}")
endif()
string(REGEX MATCHALL "\n[0-9a-f]* *[A-Za-z] [^\n]+" rows "${listing}")
# A name of a C++ inline function or template is defined in a group of sections named after it,
# which the linker keeps once in a program: the program's group comes first and wins, so a group
# of the library's that kept its name would be dropped, and the library's code with it. Each such
# name gets a group of the program's; every other name a plain definition.
set(source "/* Every name that libveldran's objects define, defined again by the program. */\n")
set(strong)
set(grouped)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n[0-9a-f]* *([A-Za-z]) (.+)$" "\\1;\\2" row "${row}")
  list(GET row 0 type)
  list(GET row 1 name)
  if(name MATCHES "^veldran_" OR name IN_LIST strong OR name IN_LIST grouped)
    continue()
  endif()
  list(LENGTH strong index)
  list(LENGTH grouped other)
  math(EXPR index "${index} + ${other}")
  if(type MATCHES "^[VWu]$")
    list(APPEND grouped ${name})
    string(APPEND source "__asm__(\".section .data.clash_${index},\\\"awG\\\",@progbits,${name},comdat\\n\"\n"
      "        \".weak ${name}\\n${name}:\\n.byte 1\\n.previous\");\n")
  else()
    list(APPEND strong ${name})
    string(APPEND source "char clash_${index} __asm__(\"${name}\") = 1;\n")
  endif()
endforeach()
list(LENGTH strong strong_count)
list(LENGTH grouped grouped_count)
math(EXPR count "${strong_count} + ${grouped_count}")
if(strong_count LESS 20 OR grouped_count LESS 1)
  message(FATAL_ERROR "only ${strong_count} plain and ${grouped_count} grouped names of the "
    "library's own found in:\n${listing}")
endif()
file(WRITE ${WORK}/clash.c "${source}")

execute_process(COMMAND ${CC} -I ${INCLUDE} ${EXAMPLE} ${WORK}/clash.c ${LIBRARY}
                        ${runtime} -o ${WORK}/clash
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  string(SUBSTRING "${said}" 0 4000 said)
  message(FATAL_ERROR "a program that defines the library's ${count} own names does not link "
    "with ${LIBRARY}:\n${said}")
endif()

configure_file(${MODULE} ${WORK}/SONG.MOD COPYONLY)
foreach(run IN ITEMS "${VELDRAN};SONG.MOD;SONG.KVL" "${WORK}/clash;to-kvl;SONG.MOD;CLASH.KVL")
  execute_process(COMMAND ${run} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${run} (status ${status}):\n${said}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/SONG.KVL ${WORK}/CLASH.KVL
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "with the library's names defined by the program, the conversion differs")
endif()
message(STATUS "${count} names of the library's own defined by the program: linked and converted")
file(REMOVE_RECURSE ${WORK})
