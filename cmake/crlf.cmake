# cmake -DIN=FILE -DOUT=FILE [-DHEADER=FILE] -P crlf.cmake: a copy of a text file with CRLF
# line ends (HEADER's text first, then a blank line).
file(READ "${IN}" text)
if(HEADER)
  file(READ "${HEADER}" head)
  set(text "${head}\n${text}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
