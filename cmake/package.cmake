# cpack -G DEB: two Debian packages, as Debian splits such a project:
#   tredici         the programs, their pictures, manual pages and launchers
#   libtredici-dev  the engine's static libraries, headers, CMake package and
#                   pkg-config files, for programs of one's own
# Their library dependencies are found by dpkg-shlibdeps; each has the
# licence in Debian's machine-readable format and a changelog.
set(CPACK_PACKAGE_NAME tredici)
set(CPACK_PACKAGE_VENDOR "tredici")
set(CPACK_PACKAGE_CONTACT "tredici developers <tredici@users.noreply.github.com>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME tredici)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
# The first line is the synopsis, the others the description.
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "VGA mode 13h engine and its three bouncing-ball demos
A 2D engine for VGA mode 13h (320 x 200, 256 colours) written as if for a
DOS PC, the demos razir, urti and davuz and the engine's showcase, on a
stand-in PC that shows the display in a window, in a terminal, or records
it; and tredici-pictures, which makes and converts the PCX pictures.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtredici-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "VGA mode 13h engine: development files
The tredici engine and its stand-in PC as static libraries, with headers,
a CMake package (find_package(tredici)) and pkg-config files (tredici,
tredici-hosts, tredici-testing), for mode 13h programs of one's own.")
# A static link needs the host libraries' own development files.
set(dev_depends "")
foreach(entry "PNG_FOUND|libpng-dev" "GIF_FOUND|libgif-dev" "SDL2_FOUND|libsdl2-dev" "X11_FOUND|libx11-dev"
              "CHAFA_FOUND|libchafa-dev" "FFMPEG_FOUND|libavformat-dev, libavcodec-dev, libswscale-dev, libavutil-dev"
              "TREDICI_TINFO|libncurses-dev")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 found)
  list(GET parts 1 package)
  if(${found})
    string(APPEND dev_depends ", ${package}")
  endif()
endforeach()
string(SUBSTRING "${dev_depends}" 2 -1 dev_depends)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${dev_depends}")

# The licence and the changelog, in each package's documentation folder.
find_program(TREDICI_GZIP gzip)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog} COMMAND ${TREDICI_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(tredici_changelog ALL DEPENDS ${changelog})
foreach(entry "programs|tredici" "development|libtredici-dev")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 component)
  list(GET parts 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)
