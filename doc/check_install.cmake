# SPDX-License-Identifier: MIT
# Installs the build into PREFIX and checks that exactly the EXPECTED files arrived, the manual
# pages among them unchanged (the library's, LIBRARY_PAGE, as the build made it), and that the
# installed PROGRAMS run (through EMULATOR, if given): veldran shows the project's VERSION, each
# of them its help. With LIBRARY_CHECK (scripts/library-check), programs are built against the installed
# library with pkg-config and CMake, and held to the build's veldran and kvl2mod.
#   cmake -DBUILD_DIR=build -DPREFIX=dir -DEXPECTED=bin/a,share/man/man1/a.1 -DMAN_DIR=build/doc
#         -DMAN_PAGES=a.1 -DVELDRAN=bin/veldran -DPROGRAMS=bin/veldran,bin/a
#         -DVERSION=1.2 [-DLIBRARY_PAGE=build/doc/libveldran.3]
#         [-DLIBRARY_CHECK=scripts/library-check]
#         [-DEMULATOR=wine-run] [-DWINDOWS_FOLDER=ON] -P check_install.cmake
# With WINDOWS_FOLDER, the texts of the Windows folder are checked too: each with CR LF line ends,
# the definitions naming their DLL, the changelog written for Windows and not Debian's, and a
# README.txt that names no file the folder does not hold.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${said}")
endif()

string(REPLACE "," ";" expected "${EXPECTED}")
string(REPLACE "," ";" pages "${MAN_PAGES}")
foreach(page IN LISTS pages)
  if(EXISTS ${PREFIX}/share/man/man1/${page})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MAN_DIR}/${page}
                            ${PREFIX}/share/man/man1/${page}
      RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "share/man/man1/${page} is not ${MAN_DIR}/${page}")
    endif()
  endif()
endforeach()

if(EXISTS ${PREFIX}/share/man/man3/libveldran.3)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${LIBRARY_PAGE}
                          ${PREFIX}/share/man/man3/libveldran.3
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "share/man/man3/libveldran.3 is not ${LIBRARY_PAGE}")
  endif()
endif()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

if(WINDOWS_FOLDER)
  foreach(text IN ITEMS README.txt CHANGELOG.txt COPYRIGHT.txt dev/veldran.h dev/veldran.def)
    # As bytes, " 56 45 0d 0a ...": a text read as text comes without its CRs.
    file(READ ${PREFIX}/${text} content HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${content} ")
    string(REPLACE " 0d 0a" "" lone "${bytes}")
    string(FIND "${lone}" " 0a " at)
    if(NOT at EQUAL -1 OR NOT bytes MATCHES " 0d 0a $")
      message(FATAL_ERROR "${text} has a line that does not end in CR LF")
    endif()
  endforeach()
  file(STRINGS ${PREFIX}/dev/veldran.def first LIMIT_COUNT 1)
  if(NOT first STREQUAL "LIBRARY veldran.dll\r" AND NOT first STREQUAL "LIBRARY veldran.dll")
    message(FATAL_ERROR "dev/veldran.def begins \"${first}\", not \"LIBRARY veldran.dll\"")
  endif()
  file(READ ${PREFIX}/CHANGELOG.txt changes)
  if(changes MATCHES "urgency=" OR NOT changes MATCHES "Windows")
    message(FATAL_ERROR "CHANGELOG.txt is not written for Windows users:\n${changes}")
  endif()
  # Every name of a file of the folder's kinds that README.txt names is one of the folder's,
  file(READ ${PREFIX}/README.txt readme)
  string(REGEX MATCHALL "[A-Za-z0-9_.-]+\\.(txt|md|html|exe|dll|def|h|a)[^A-Za-z0-9]"
         named "${readme}")
  # the programs of Windows itself, and the page, which the zip's build puts beside the programs
  # (scripts/package, VELDRAN_PAGE) and a test's build leaves out.
  set(held cmd.exe powershell.exe explorer.exe veldran.html)
  foreach(path IN LISTS installed)
    get_filename_component(name ${path} NAME)
    list(APPEND held ${name})
  endforeach()
  foreach(name IN LISTS named)
    string(REGEX REPLACE ".$" "" name "${name}")
    if(NOT name IN_LIST held)
      message(FATAL_ERROR "README.txt names ${name}, which the folder does not hold")
    endif()
  endforeach()
endif()

string(REPLACE "," ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PREFIX}/${VELDRAN} --version
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT status EQUAL 0 OR NOT said MATCHES "^VELDRAN v${version_pattern}, [^\r\n]*\r?\n$")
  message(FATAL_ERROR "${PREFIX}/${VELDRAN} --version (status ${status}):\n${said}")
endif()
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${emulator} ${PREFIX}/${program} --help
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT said MATCHES "(^|\n)Usage: ")
    message(FATAL_ERROR "${PREFIX}/${program} --help (status ${status}):\n${said}")
  endif()
endforeach()
if(DEFINED LIBRARY_CHECK)
  execute_process(COMMAND ${LIBRARY_CHECK} --prefix ${PREFIX} --programs ${BUILD_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
  message(STATUS "${said}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${LIBRARY_CHECK} --prefix ${PREFIX} (status ${status})")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
