# The Windows download: build-windows/zrsedit-windows-x64.zip, one folder holding the exe
# (stripped, static), the two default fonts beside it with their licence, the program's
# licence (LICENSE.txt) and READMEs in English and Japanese.
set(ZRS_ZIP_NAME zrsedit-windows-x64)
set(ZRS_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip-stage)
set(ZRS_FONT_DIR /usr/share/fonts/X11/misc)
# The exe in the build tree finds its fonts beside itself as the unpacked zip's does, so the
# end-to-end tests run it as users will.
add_custom_command(TARGET zrsedit POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZRS_FONT_DIR}/shnm8x16r.pcf.gz
          ${ZRS_FONT_DIR}/shnmk16.pcf.gz $<TARGET_FILE_DIR:zrsedit>
  VERBATIM)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/${ZRS_ZIP_NAME}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZRS_ZIP_STAGE} ${CMAKE_BINARY_DIR}/${ZRS_ZIP_NAME}.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}
  COMMAND ${CMAKE_STRIP} -o ${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/zrsedit.exe $<TARGET_FILE:zrsedit>
  COMMAND ${CMAKE_COMMAND} -E copy ${ZRS_FONT_DIR}/shnm8x16r.pcf.gz ${ZRS_FONT_DIR}/shnmk16.pcf.gz
          ${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/
  # Text files with CRLF line ends, as Notepad of every Windows version shows them.
  COMMAND ${CMAKE_COMMAND} -DIN=/usr/share/doc/xfonts-shinonome/copyright
          -DHEADER=${CMAKE_SOURCE_DIR}/packaging/windows/FONTS-LICENSE-header.txt
          -DOUT=${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/FONTS-LICENSE.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE
          -DOUT=${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/LICENSE.txt -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  # The READMEs are the Windows pages of docs/, in English and Japanese.
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/windows.md
          -DOUT=${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/README.txt -P ${CMAKE_SOURCE_DIR}/cmake/zip-readme.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/windows-ja.md
          -DOUT=${ZRS_ZIP_STAGE}/${ZRS_ZIP_NAME}/README-ja.txt -P ${CMAKE_SOURCE_DIR}/cmake/zip-readme.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${ZRS_ZIP_STAGE}
          zip -q -r -X ${CMAKE_BINARY_DIR}/${ZRS_ZIP_NAME}.zip ${ZRS_ZIP_NAME}
  DEPENDS zrsedit ${CMAKE_SOURCE_DIR}/docs/windows.md ${CMAKE_SOURCE_DIR}/docs/windows-ja.md
          ${CMAKE_SOURCE_DIR}/cmake/zip-readme.cmake ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/packaging/windows/FONTS-LICENSE-header.txt
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${CMAKE_BINARY_DIR}/${ZRS_ZIP_NAME}.zip)
