# Makes the desktop icons from the editor's own screen: a headless run on fresh demo saves
# with slot 2 lit, then the corner of the file list cut out at each size (SIZES, default
# 128;64;32), and with ICO=FILE also one Windows icon holding them all.
# cmake -DZRSEDIT=... -DDEMO_TOOL=... -DMAKE_ICON=... -DOUT=dir [-DSIZES=...] [-DICO=...] -P icon.cmake
set(work ${OUT}/icon-run)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/game)
execute_process(COMMAND ${DEMO_TOOL} ${work}/game OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_demo_saves: ${status}")
endif()
file(WRITE ${work}/steps.txt "key DOWN 2\n")
# The script runs out while the editor waits on the file list: exit status 3, shot written.
execute_process(COMMAND ${ZRSEDIT} --headless --script ${work}/steps.txt
                        --shot ${work}/list.png ${work}/game
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 3)
  message(FATAL_ERROR "zrsedit: exit status ${status}: ${errors}")
endif()
# The list window's top-left corner at (80, 80), with a little desktop around it.
if(NOT SIZES)
  set(SIZES 128 64 32)
endif()
set(pngs)
foreach(size ${SIZES})
  # A 128-pixel corner, or for a size that does not divide it (48) the whole multiple of the
  # size nearest to it, so that every pixel of the icon is a whole block of the screen's.
  set(side 128)
  if(size LESS 128)
    math(EXPR rest "128 % ${size}")
    if(NOT rest EQUAL 0)
      math(EXPR side "(128 + ${size} / 2) / ${size} * ${size}")
    endif()
  endif()
  execute_process(COMMAND ${MAKE_ICON} ${work}/list.png ${OUT}/zrsedit-${size}.png 72 72 ${side} ${size}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_icon ${size}: ${status}")
  endif()
  list(APPEND pngs ${OUT}/zrsedit-${size}.png)
endforeach()
if(ICO)
  execute_process(COMMAND ${MAKE_ICON} --ico ${ICO} ${pngs} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_icon --ico: ${status}")
  endif()
endif()
file(REMOVE_RECURSE ${work})
