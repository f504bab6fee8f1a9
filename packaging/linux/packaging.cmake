# Installation on Linux (`cmake --install`) and the Debian package (`make deb`, CPack's DEB
# generator): the binary, its manual page, a desktop entry, the disk images' MIME types and
# icons cut from its own screen.
# The installed binary reads Debian's xfonts-shinonome fonts, which the package recommends.
include(GNUInstallDirs)
set(ZRS_PKG ${CMAKE_SOURCE_DIR}/packaging/linux)
set(ZRS_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(ZRS_ICON_SIZES 128 64 32)
set(ZRS_DEB_MAINTAINER "zrsedit maintainers <maintainers@users.noreply.c-seed-e4fdd339.example>"
    CACHE STRING "The Debian package's maintainer, as in its changelog")


set(icons)
foreach(size ${ZRS_ICON_SIZES})
  list(APPEND icons ${ZRS_PKG_OUT}/zrsedit-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ${CMAKE_COMMAND} -DZRSEDIT=$<TARGET_FILE:zrsedit>
          -DDEMO_TOOL=$<TARGET_FILE:make_demo_saves> -DMAKE_ICON=$<TARGET_FILE:make_icon>
          -DOUT=${ZRS_PKG_OUT} -P ${ZRS_PKG}/icon.cmake
  DEPENDS zrsedit make_demo_saves make_icon ${ZRS_PKG}/icon.cmake
  COMMENT "Cutting the icons from the editor's own screen" VERBATIM)

# Debian keeps manual pages and changelogs compressed, and without a time stamp inside.
configure_file(${ZRS_PKG}/changelog.in ${ZRS_PKG_OUT}/changelog.in @ONLY)
configure_file(${ZRS_PKG}/zrsedit.1 ${ZRS_PKG_OUT}/zrsedit.1.in COPYONLY)
foreach(doc zrsedit.1 changelog)
  add_custom_command(OUTPUT ${ZRS_PKG_OUT}/${doc}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${ZRS_PKG_OUT}/${doc}.in ${ZRS_PKG_OUT}/${doc}
    COMMAND gzip -9nf ${ZRS_PKG_OUT}/${doc}
    DEPENDS ${ZRS_PKG_OUT}/${doc}.in VERBATIM)
endforeach()
add_custom_target(zrs_package_files ALL
  DEPENDS ${icons} ${ZRS_PKG_OUT}/zrsedit.1.gz ${ZRS_PKG_OUT}/changelog.gz)

install(TARGETS zrsedit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window, which the program loads only for a run with one.
install(TARGETS zrsedit_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zrsedit)
install(FILES ${ZRS_PKG}/zrsedit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The image kinds, so that file managers offer "Open with zrsedit" (Debian's triggers of
# shared-mime-info and desktop-file-utils update their caches when the package lands).
install(FILES ${ZRS_PKG}/zrsedit-mime.xml RENAME zrsedit.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
foreach(size ${ZRS_ICON_SIZES})
  install(FILES ${ZRS_PKG_OUT}/zrsedit-${size}.png RENAME zrsedit.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${ZRS_PKG_OUT}/zrsedit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZRS_PKG}/copyright ${ZRS_PKG_OUT}/changelog.gz ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zrsedit)
# What `zrsedit --version` prints; the package test holds the two together.
set(CPACK_PACKAGE_VERSION ${ZRS_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZRS_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen save-data editor for a PC-9801 game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Edits the ten save files of a PC-9801 game in the game's own full-screen
editor, re-created to run in a window on a stand-in PC-9801: the weapons
carried with their power, ammunition and consumption, weapons exchanged or
added from a catalogue, supplies refilled and items granted. Every save
keeps a backup of the file as it was read.
.
A headless mode runs the editor from a script and writes screenshots.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages come from dpkg-shlibdeps. Debian's policy lets a package only
# recommend an X font package, never depend on it; apt installs recommendations by default,
# and without the fonts the editor stops at once with a line that names the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-shinonome)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# The package checked as a user gets it: unpacked and run, and looked over by lintian. The
# sanitizer build's binary needs the sanitizer runtimes, so only the plain build is packaged.
if(NOT ZRS_SANITIZE)
  add_test(NAME package.deb
           COMMAND bash ${ZRS_PKG}/deb_test.sh ${CMAKE_BINARY_DIR} $<TARGET_FILE:zrsedit>
                   $<TARGET_FILE:make_demo_saves>)
  set_tests_properties(package.deb PROPERTIES LABELS package SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
