# The Debian package (make deb): the installed tree of cmake --install
# under /usr, with its library dependencies read from the binaries by
# dpkg-shlibdeps.

# Debian wants a copyright file and a compressed changelog beside every
# package's documentation.
set(_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/polvane)
set(_changelog_gz ${PROJECT_BINARY_DIR}/doc/changelog.gz)
configure_file(res/changelog ${PROJECT_BINARY_DIR}/doc/changelog COPYONLY)
add_custom_command(
  OUTPUT ${_changelog_gz}
  COMMAND gzip -9 -n -k -f ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(polvane_changelog ALL DEPENDS ${_changelog_gz})
install(FILES res/copyright ${_changelog_gz} DESTINATION ${_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Polvane developers <maintainers@polvane.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "capture the track log of a GPS track logger from a serial port")
set(CPACK_PACKAGE_DESCRIPTION
  "Polvane is a small desktop program that receives the track log a GPS
track-logging device sends over a serial line (COM1 or COM2, 4800 to
57600 baud) and writes it to a file exactly as it arrives.
.
The package also holds polvane-simlogger, which plays such a device on
a pseudo-terminal so that the program can be tried without one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, so the window opens natively in a Wayland session;
# without it Qt falls back to X11 (XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
