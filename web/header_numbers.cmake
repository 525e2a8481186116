# SPDX-License-Identifier: MIT
# Makes the page's converter.js: the C interface's numbers as veldran.h states them (every
# enumerator "VELDRAN_X = N" and every "#define VELDRAN_X N", "Nu" or "(NL)"), as one frozen object
# VeldranHeader, then the page's own converter.js, which reads them there. So the page keeps no
# second copy of a status's or a loss kind's number.
#   cmake -DHEADER=veldran.h -DSOURCE=web/converter.js -DOUTPUT=page/converter.js -P header_numbers.cmake
file(READ ${HEADER} header)
string(REGEX MATCHALL "(VELDRAN_[A-Z0-9_]+) = (-?[0-9]+)" enumerators "${header}")
string(REGEX MATCHALL "#define (VELDRAN_[A-Z0-9_]+) \\(?(-?[0-9]+)[uL]?\\)?\n" defines "${header}")
set(numbers)
foreach(found IN LISTS enumerators defines)
  string(REGEX REPLACE "^(#define )?(VELDRAN_[A-Z0-9_]+)[ =(]+(-?[0-9]+)[^\n]*\n?$" "    \\2: \\3,"
         line "${found}")
  string(APPEND numbers "${line}\n")
endforeach()
foreach(needed IN ITEMS VELDRAN_OK VELDRAN_NOT_A_MODULE VELDRAN_LOSS_PANNING_DROPPED
                        VELDRAN_LIST_NO_PATTERNS VELDRAN_WANT_LOSSES)
  if(NOT numbers MATCHES "${needed}: ")
    message(FATAL_ERROR "${HEADER} does not state ${needed}")
  endif()
endforeach()
file(READ ${SOURCE} converter)
file(WRITE ${OUTPUT} "// The C interface's numbers, from veldran.h.
\"use strict\";
const VeldranHeader = Object.freeze({
${numbers}});
${converter}")
