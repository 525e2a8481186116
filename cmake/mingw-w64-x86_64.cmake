# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs come out as build-windows/*.exe. The tests run under wine (wine64), through
# cmake/wine-run, so that ctest runs them as it runs the native ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELDRAN_MINGW x86_64-w64-mingw32)
# The posix flavour of the toolchain, whose C++ library has the whole of <thread> and <mutex>.
set(CMAKE_C_COMPILER ${VELDRAN_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELDRAN_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VELDRAN_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELDRAN_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
