# What makes zrsedit.exe look like a Windows program: its icon, version information and
# manifest (host/zrsedit.rc.in, host/zrsedit.manifest.in), and the oldest Windows it runs on.
# The icon is cut from the editor's own screen as the Linux icons are, by the Linux build's
# zrsedit, make_demo_saves and make_icon (ZRS_HOST_BUILD; `make windows` builds them).
set(ZRS_HOST_BUILD "" CACHE PATH "A Linux build tree with zrsedit, make_demo_saves and make_icon")
if(NOT ZRS_HOST_BUILD)
  message(FATAL_ERROR "the exe's icon is cut by a Linux build's tools: configure with "
                      "-DZRS_HOST_BUILD=<a Linux build tree> (make windows does)")
endif()

# Windows 7 (6.1), the oldest SDL 2 supports, in the exe's header.
target_link_options(zrsedit PRIVATE -Wl,--major-subsystem-version,6,--minor-subsystem-version,1
                    -Wl,--major-os-version,6,--minor-os-version,1)

set(ZRS_RES ${CMAKE_BINARY_DIR}/exe-resources)
set(ZRS_ICO ${ZRS_RES}/zrsedit.ico)
set(ZRS_MANIFEST ${ZRS_RES}/zrsedit.manifest)
add_custom_command(OUTPUT ${ZRS_ICO}
  COMMAND ${CMAKE_COMMAND} -DZRSEDIT=${ZRS_HOST_BUILD}/zrsedit
          -DDEMO_TOOL=${ZRS_HOST_BUILD}/make_demo_saves -DMAKE_ICON=${ZRS_HOST_BUILD}/make_icon
          -DOUT=${ZRS_RES} "-DSIZES=16;32;48;64;128;256" -DICO=${ZRS_ICO}
          -P ${CMAKE_SOURCE_DIR}/packaging/linux/icon.cmake
  DEPENDS ${ZRS_HOST_BUILD}/zrsedit ${ZRS_HOST_BUILD}/make_demo_saves ${ZRS_HOST_BUILD}/make_icon
          ${CMAKE_SOURCE_DIR}/packaging/linux/icon.cmake
  COMMENT "Cutting the exe's icon from the editor's own screen" VERBATIM)

# FILEVERSION wants four numbers: "1.0a" is 1,0,0,0; the strings keep the version as it is.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${ZRS_VERSION})
set(ZRS_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},0,0")
set(ZRS_VERSION_DOTS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.0.0")
configure_file(${CMAKE_SOURCE_DIR}/host/zrsedit.manifest.in ${ZRS_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/host/zrsedit.rc.in ${ZRS_RES}/zrsedit.rc @ONLY)
enable_language(RC)
target_sources(zrsedit PRIVATE ${ZRS_RES}/zrsedit.rc)
set_source_files_properties(${ZRS_RES}/zrsedit.rc PROPERTIES OBJECT_DEPENDS
                            "${ZRS_ICO};${ZRS_MANIFEST}")
