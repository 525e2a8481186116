# Installs the build into PREFIX and builds programs against the installed library as
# scripts/library-check does (pkg-config and CMake, shared and static), each held to the
# build's veldran and kvl2mod.
#   cmake -DBUILD_DIR=build -DPREFIX=dir -DSOURCE_DIR=. -P check_consumers.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${said}")
endif()
execute_process(COMMAND ${SOURCE_DIR}/scripts/library-check --prefix ${PREFIX}
                        --programs ${BUILD_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
message(STATUS "${said}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/library-check --prefix ${PREFIX} (status ${status})")
endif()
file(REMOVE_RECURSE ${PREFIX})
