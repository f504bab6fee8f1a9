# cmake -DIN=docs/PAGE.md -DOUT=FILE -P zip-readme.cmake: the zip's README made from the
# platform page, as Notepad of every Windows version shows it: UTF-8 with a byte order mark
# (by which Notepad of Windows 7 knows it) and CRLF line ends. The page is written as plain
# text, so nothing of it is rewritten but the line ends; its HTML comments (notes for the
# page's writers) are left out.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "<!--[^>]*-->\n" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
