# The Windows exe as Windows meets it, under Wine (tests/wine/run.sh runs them): its PE header
# and resources; under Xvfb, each in a Wine prefix of its own as the X tests are, a start-up
# failure without a console shown in a message box, a real drop onto the window, the file
# dialog at a start without saves and the window's scale for the monitor's DPI. win_poke does to the exe what Explorer
# would: start it without a console, read and close its message box, drop a file onto it.
if(NOT WIN32)
  return()
endif()
add_executable(win_poke tests/wine/win_poke.cpp)
target_link_libraries(win_poke PRIVATE shell32 user32)

add_test(NAME wine.exe_header
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/exe_header.sh $<TARGET_FILE:zrsedit>)
add_test(NAME x11.message_box
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/message_box.sh $<TARGET_FILE:zrsedit>
                 $<TARGET_FILE:win_poke>)
set(ZRS_WINE_X_TESTS x11.message_box)
# The demo saves come from a Linux build, as for the X tests.
if(ZRS_HOST_BUILD)
  add_test(NAME x11.exe_drop
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/window_drop.sh $<TARGET_FILE:zrsedit>
                   $<TARGET_FILE:win_poke> ${ZRS_HOST_BUILD}/make_demo_saves)
  add_test(NAME x11.exe_chooser
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/chooser.sh $<TARGET_FILE:zrsedit>
                   $<TARGET_FILE:win_poke> ${ZRS_HOST_BUILD}/make_demo_saves)
  add_test(NAME x11.exe_scale
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/window_scale.sh $<TARGET_FILE:zrsedit>
                   ${ZRS_HOST_BUILD}/make_demo_saves)
  add_test(NAME x11.exe_first_run
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/first_run.sh $<TARGET_FILE:zrsedit>
                   $<TARGET_FILE:win_poke> ${ZRS_HOST_BUILD}/make_demo_saves
                   ${ZRS_HOST_BUILD}/x_close)
  list(APPEND ZRS_WINE_X_TESTS x11.exe_drop x11.exe_chooser x11.exe_scale x11.exe_first_run)
endif()
foreach(t ${ZRS_WINE_X_TESTS})
  set_tests_properties(${t} PROPERTIES
    LABELS wine
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine/${t}")
endforeach()

# The exe as Windows before 10 1903 runs it, where the manifest's UTF-8 code page is not read
# and the C library's narrow calls use the system's code page: the same program without that
# entry, for the test that Japanese paths work there too.
file(READ ${ZRS_MANIFEST} manifest)
string(REGEX REPLACE "<activeCodePage[^<]*</activeCodePage>" "" manifest "${manifest}")
file(WRITE ${ZRS_RES}/zrsedit-ansi.manifest "${manifest}")
file(READ ${ZRS_RES}/zrsedit.rc rc)
string(REPLACE "zrsedit.manifest" "zrsedit-ansi.manifest" rc "${rc}")
file(WRITE ${ZRS_RES}/zrsedit-ansi.rc "${rc}")
add_executable(zrsedit_ansi ${ZRS_HOST_MAIN_SOURCES} ${ZRS_RES}/zrsedit-ansi.rc)
target_link_libraries(zrsedit_ansi PRIVATE zrs_host_sdl zrs_host)
target_compile_definitions(zrsedit_ansi PRIVATE ZRS_VERSION="${ZRS_VERSION}")
set_target_properties(zrsedit_ansi PROPERTIES WIN32_EXECUTABLE ON)
set_source_files_properties(${ZRS_RES}/zrsedit-ansi.rc PROPERTIES OBJECT_DEPENDS
                            "${ZRS_ICO};${ZRS_RES}/zrsedit-ansi.manifest")
# Its fonts beside it, as the real exe's are.
add_dependencies(zrsedit_ansi zrsedit)
add_test(NAME wine.japanese_paths
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wine/japanese_paths.sh $<TARGET_FILE:zrsedit>
                 $<TARGET_FILE:zrsedit_ansi> ${ZRS_HOST_BUILD}/make_demo_saves ${ZRS_FONT_DIR})

# The kind of every test here, for `ctest -L wine`.
set_tests_properties(wine.exe_header wine.japanese_paths PROPERTIES LABELS wine)
