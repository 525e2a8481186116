# SPDX-License-Identifier: MIT
# A text for the Windows folder, with CR LF line ends: a manual page rendered as plain ASCII
# text, or a text file as it is, with FIRST as a line of its own before it where given.
#   cmake -DGROFF=groff -DPAGE=page.1 -DTEXT=page.txt -P windows_text.cmake
#   cmake -DSOURCE=README.md -DTEXT=README.md -P windows_text.cmake
#   cmake -DSOURCE=veldran.def "-DFIRST=LIBRARY veldran.dll" -DTEXT=dev/veldran.def -P ...
if(DEFINED PAGE)
  # -P-cbou: no overstriking for bold or underline, and no terminal escapes.
  execute_process(COMMAND ${GROFF} -man -Tascii -rLL=78n -P-cbou ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE said)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "groff -man -Tascii ${PAGE} (status ${status}):\n${said}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
if(DEFINED FIRST)
  string(PREPEND text "${FIRST}\n")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
