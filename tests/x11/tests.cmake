# The window front end under a private Xvfb server, driven and captured with real X tools.
# Skipped (status 77) where Xvfb, xdotool or xwd are missing.

# A Windows build runs its exe under Wine (tests/wine/exe.sh), each test in a Wine prefix of
# its own, as Wine keeps the screen size of the first display it saw; the X tools and the
# demo saves come from a Linux build tree.
if(WIN32)
  set(ZRS_HOST_BUILD "" CACHE PATH "A Linux build tree with make_demo_saves, xwd_check, x_close")
  if(NOT ZRS_HOST_BUILD)
    return()
  endif()
  foreach(entry window_picture:xwd_check window_input:xwd_check:x_close)
    string(REPLACE ":" ";" parts ${entry})
    list(POP_FRONT parts name)
    list(TRANSFORM parts PREPEND ${ZRS_HOST_BUILD}/)
    add_test(NAME x11.${name}
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/x11/${name}.sh
                     ${CMAKE_SOURCE_DIR}/tests/wine/exe.sh ${ZRS_HOST_BUILD}/make_demo_saves ${parts})
    set_tests_properties(x11.${name} PROPERTIES
      LABELS wine
      SKIP_RETURN_CODE 77
      TIMEOUT 300
      ENVIRONMENT "ZRS_EXE=$<TARGET_FILE:zrsedit>;WINEPREFIX=${CMAKE_BINARY_DIR}/wine/x11.${name}")
  endforeach()
  return()
endif()
pkg_check_modules(X11LIB QUIET IMPORTED_TARGET x11)

add_executable(xwd_check tests/x11/xwd_check.cpp)
target_link_libraries(xwd_check PRIVATE PNG::PNG)

if(X11LIB_FOUND)
  add_executable(x_close tests/x11/x_close.cpp)
  target_link_libraries(x_close PRIVATE PkgConfig::X11LIB)
  add_executable(x_drop tests/x11/x_drop.cpp)
  target_link_libraries(x_drop PRIVATE PkgConfig::X11LIB)
  set(ZRS_X11_TESTS window_picture:xwd_check window_input:xwd_check:x_close
                    window_drop:xwd_check:x_close:x_drop)
  # The chooser through the desktop portal, where the build speaks D-Bus.
  if(DBUS_FOUND)
    add_executable(fake_portal tests/x11/fake_portal.cpp)
    target_link_libraries(fake_portal PRIVATE PkgConfig::DBUS)
    list(APPEND ZRS_X11_TESTS window_portal:x_close:fake_portal window_start:x_close:fake_portal:x_drop)
  endif()
else()
  set(ZRS_X11_TESTS window_picture:xwd_check)
endif()

foreach(entry ${ZRS_X11_TESTS})
  string(REPLACE ":" ";" parts ${entry})
  list(POP_FRONT parts name)
  set(tools)
  foreach(tool ${parts})
    list(APPEND tools $<TARGET_FILE:${tool}>)
  endforeach()
  add_test(NAME x11.${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/x11/${name}.sh $<TARGET_FILE:zrsedit>
                   $<TARGET_FILE:make_demo_saves> ${tools})
  # X and SDL keep some allocations for the life of the process; only theirs are suppressed.
  # The places a window run remembers go to a configuration folder of the build's own.
  set_tests_properties(x11.${name} PROPERTIES
    LABELS x11
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/x11/lsan.supp:print_suppressions=0;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/x11-config")
endforeach()
