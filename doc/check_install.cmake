# Installs the build into PREFIX and checks that exactly the programs and the manual pages
# arrived, the pages unchanged and every program runnable.
#   cmake -DBUILD_DIR=build -DPREFIX=dir -DMAN_DIR=doc -DMAN_PAGES=a.1,b.1 -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${said}")
endif()

set(expected bin/veldran bin/kvldump bin/kvl2mod)
string(REPLACE "," ";" pages "${MAN_PAGES}")
foreach(page IN LISTS pages)
  list(APPEND expected share/man/man1/${page})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MAN_DIR}/${page}
                          ${PREFIX}/share/man/man1/${page}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "share/man/man1/${page} is not ${MAN_DIR}/${page}")
  endif()
endforeach()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

execute_process(COMMAND ${PREFIX}/bin/veldran --version
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said MATCHES "^VELDRAN v0\\.22, [^\n]*\n$")
  message(FATAL_ERROR "${PREFIX}/bin/veldran --version (status ${status}):\n${said}")
endif()
execute_process(COMMAND ${PREFIX}/bin/kvldump --help
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said MATCHES "^Usage: kvldump ")
  message(FATAL_ERROR "${PREFIX}/bin/kvldump --help (status ${status}):\n${said}")
endif()
execute_process(COMMAND ${PREFIX}/bin/kvl2mod --version
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said MATCHES "^kvl2mod v0\\.22, [^\n]*\n$")
  message(FATAL_ERROR "${PREFIX}/bin/kvl2mod --version (status ${status}):\n${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})
