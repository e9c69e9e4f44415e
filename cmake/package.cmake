# cpack -G DEB: a Debian package of the programs, pictures, engine and pages,
# its library dependencies found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME tredici)
set(CPACK_PACKAGE_VENDOR "tredici")
set(CPACK_PACKAGE_CONTACT "tredici developers <tredici@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VGA mode 13h engine and its three bouncing-ball demos")
set(CPACK_PACKAGE_DESCRIPTION "A 2D engine for VGA mode 13h (320 x 200, 256 colours) written as if for a DOS PC,
the demos razir, urti and davuz and the engine's showcase, on a stand-in PC that shows
the display in a window, in a terminal, or records it.")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The licence, as Debian keeps it: /usr/share/doc/tredici/copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tredici RENAME copyright)
include(CPack)
