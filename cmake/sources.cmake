# The source lists of every build, written once: the native build (CMakeLists.txt), the web
# page's (host/web/CMakeLists.txt) and, through the native build's targets, the web build's
# tools. Set ZRS_ROOT to the source tree first. Where a part differs by host it has one file
# per host behind one header: ZRS_OTHER_HOST matches the files of the other hosts.
if(WIN32)
  set(ZRS_OTHER_HOST ".*_posix\\.cpp$")
else()
  set(ZRS_OTHER_HOST ".*_windows\\.cpp$")
endif()

# zrs_sources(VAR GLOBS...): the files the globs find, less those of the other hosts.
function(zrs_sources var)
  set(globs)
  foreach(g ${ARGN})
    list(APPEND globs ${ZRS_ROOT}/${g})
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${globs})
  list(FILTER found EXCLUDE REGEX "${ZRS_OTHER_HOST}")
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# The stand-in PC-9801.
zrs_sources(ZRS_MACHINE_SOURCES machine/*.cpp machine/*/*.cpp)
# The editor's lower subsystems (platform services, text, windows, input) and the editor.
zrs_sources(ZRS_UI_SOURCES platform/*.cpp ui/text/*.cpp ui/window/*.cpp ui/input/*.cpp)
zrs_sources(ZRS_APP_SOURCES app/*.cpp)

# The host's rooms (host/*/), one library each; the page builds its own with the same lists.
zrs_sources(ZRS_HOST_OS_SOURCES host/os/*.cpp)
zrs_sources(ZRS_HOST_PLACE_SOURCES host/place/*.cpp)
zrs_sources(ZRS_HOST_SCRIPT_SOURCES host/script/*.cpp)
zrs_sources(ZRS_HOST_LIVE_SOURCES host/live/*.cpp)
zrs_sources(ZRS_HOST_SAVES_SOURCES host/saves/*.cpp)
# The start that every run shares (the page's too), and the native runner over it.
set(ZRS_HOST_BOOT_SOURCES ${ZRS_ROOT}/host/session/boot.cpp)
zrs_sources(ZRS_HOST_SESSION_SOURCES host/session/*.cpp)
list(REMOVE_ITEM ZRS_HOST_SESSION_SOURCES ${ZRS_HOST_BOOT_SOURCES})
zrs_sources(ZRS_HOST_SDL_SOURCES host/sdl/*.cpp)
list(FILTER ZRS_HOST_SDL_SOURCES EXCLUDE REGEX ".*/host/sdl/module\\.cpp$")
# The page's C++ side; its volume is plain C++ over the host-folder kind, so its tests run
# natively too.
zrs_sources(ZRS_HOST_WEB_SOURCES host/web/*.cpp)
set(ZRS_HOST_WEB_VOLUME_SOURCES ${ZRS_ROOT}/host/web/volume_web.cpp)
# The command line, and the process entry with its pick of the front end.
set(ZRS_HOST_OPTIONS_SOURCES ${ZRS_ROOT}/host/options.cpp)
zrs_sources(ZRS_HOST_MAIN_SOURCES host/main.cpp host/window_load_*.cpp)
