# SPDX-License-Identifier: MIT
# Fails when groff has anything at all to say about a manual page, when man cannot render it
# with the HEADINGS in their order (by default those of a program's page), or when its SEE ALSO
# does not name every other program of the project.
# Its title line must name the project's VERSION.
#   cmake -DGROFF=groff -DMAN=man -DPAGE=page.1 -DPROGRAMS=a,b,c -DVERSION=1.2
#         [-DHEADINGS=NAME,SYNOPSIS,...] -P check_man_page.cmake
if(NOT DEFINED HEADINGS)
  set(HEADINGS "NAME,SYNOPSIS,EXIT STATUS,EXAMPLES")
endif()
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${said}")
endif()

execute_process(COMMAND ${MAN} -l ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE said)
string(REPLACE "," "\n.*\n" headings "\n${HEADINGS}\n")
if(NOT status EQUAL 0 OR NOT page MATCHES "${headings}")
  message(FATAL_ERROR "man -l ${PAGE} (status ${status}) did not render it:\n${said}${page}")
endif()

string(REGEX MATCH "\nSEE ALSO\n.*" see_also "${page}")
get_filename_component(this ${PAGE} NAME_WE)
string(REPLACE "," ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  if(NOT program STREQUAL this AND NOT see_also MATCHES "${program}\\(1\\)")
    message(FATAL_ERROR "${PAGE}: SEE ALSO does not name ${program}(1):${see_also}")
  endif()
endforeach()

file(STRINGS ${PAGE} title REGEX "^\\.TH ")
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT title MATCHES "\"VELDRAN ${version_pattern}\"")
  message(FATAL_ERROR "${PAGE}: its title line does not name VELDRAN ${VERSION}: ${title}")
endif()
