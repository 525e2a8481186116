# SPDX-License-Identifier: MIT
# Runs the example program EXAMPLE both ways and holds what it does to what the programs do:
# MODULE to KVL against veldran, and that KVL module back to MOD against kvl2mod, byte for byte
# and summary for summary; a file that is no module is refused, in the library's words.
#   cmake -DEXAMPLE=convert -DVELDRAN=veldran -DKVL2MOD=kvl2mod -DMODULE=demo.mod -DWORK=dir
#         [-DEMULATOR=wine-run] -P check_example.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${MODULE} ${WORK}/SONG.MOD COPYONLY)
file(WRITE ${WORK}/NOTHING.MOD "not a module at all")

# Runs PROGRAM ARGUMENTS... in WORK; what it printed in `said`, its status in `status`.
function(run program)
  execute_process(COMMAND ${EMULATOR} ${program} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}${errors}")
  set(said "${output}" PARENT_SCOPE)
  set(status "${code}" PARENT_SCOPE)
endfunction()

# The summary of a verbose run's line "SOURCE -> TARGET: SUMMARY".
function(summary_of text variable)
  if(NOT text MATCHES " -> [^:\n]*: ([^\n]*)\n")
    message(FATAL_ERROR "no summary line in:\n${text}")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(same_bytes expected got what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${expected} ${WORK}/${got}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${what}: ${got} is not ${expected}, the programs' bytes")
  endif()
endfunction()

foreach(step IN ITEMS "to-kvl|SONG.MOD|LIB.KVL|${VELDRAN}|SONG.KVL"
                      "to-mod|SONG.KVL|LIB.MOD|${KVL2MOD}|BACK.MOD")
  string(REPLACE "|" ";" step "${step}")
  list(GET step 0 direction)
  list(GET step 1 source)
  list(GET step 2 target)
  list(GET step 3 program)
  list(GET step 4 expected)
  run(${program} -v ${source} ${expected})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} -v ${source} ${expected} (status ${status}):\n${said}")
  endif()
  summary_of("${said}" program_summary)
  run(${EXAMPLE} ${direction} ${source} ${target})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${EXAMPLE} ${direction} ${source} ${target} (status ${status}):\n${said}")
  endif()
  summary_of("${said}" example_summary)
  if(NOT example_summary STREQUAL program_summary)
    message(FATAL_ERROR "${direction}: the example says '${example_summary}', "
      "the program '${program_summary}'")
  endif()
  same_bytes(${expected} ${target} ${direction})
endforeach()

run(${EXAMPLE} to-kvl NOTHING.MOD NOTHING.KVL)
set(refusal "not a MOD module: no known signature (M.K., FLT4, 6CHN, 8CHN) at byte 1080")
if(NOT status EQUAL 3 OR NOT said STREQUAL "convert: NOTHING.MOD: ${refusal}\n" OR
   EXISTS ${WORK}/NOTHING.KVL)
  message(FATAL_ERROR "${EXAMPLE} to-kvl NOTHING.MOD (status ${status}):\n${said}")
endif()
file(REMOVE_RECURSE ${WORK})
