# SPDX-License-Identifier: MIT
# Writes a text for Windows readers: every LF stored as CR LF.
#   cmake -DINPUT=<file> -DOUTPUT=<file> [-DMANUAL=ON -DGROFF=<groff>] -P windows_text.cmake
# With MANUAL, INPUT is a manual page, rendered as plain text first.
if(MANUAL)
  execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbou "${INPUT}"
    OUTPUT_VARIABLE text RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR errors)
    message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
  endif()
else()
  file(READ "${INPUT}" text)
  # The licence tag of a Markdown source is no news to its reader.
  string(REGEX REPLACE "^<!-- SPDX-License-Identifier: [^\n]* -->\n" "" text "${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
