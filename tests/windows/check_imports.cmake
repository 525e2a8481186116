# SPDX-License-Identifier: MIT
# Fails when a Windows program imports a DLL that is not part of every Windows: each program is
# one file, to be run from wherever it was unpacked.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM=veldran.exe -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32.dll msvcrt.dll advapi32.dll user32.dll shell32.dll ntdll.dll)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM}
  RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} (status ${status}):\n${said}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: not a Windows program?")
endif()
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which Windows does not have by itself")
  endif()
endforeach()
