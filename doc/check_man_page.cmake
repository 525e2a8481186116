# Fails when groff has anything at all to say about a manual page, or when man cannot render it.
#   cmake -DGROFF=groff -DMAN=man -DPAGE=page.1 -P check_man_page.cmake
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${status}):\n${said}")
endif()

execute_process(COMMAND ${MAN} -l ${PAGE}
  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT page MATCHES "\nNAME\n.*\nSYNOPSIS\n.*\nEXIT STATUS\n.*\nEXAMPLES\n")
  message(FATAL_ERROR "man -l ${PAGE} (status ${status}) did not render it:\n${said}${page}")
endif()
