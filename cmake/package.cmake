# cpack -G DEB: the Debian packages, as Debian splits such a project:
#   tredici            the programs, their pictures, manual pages and launchers
#   libtredici0        the shared engine, PC and testing face (libtredici.so.0)
#   libtredici-hosts0  the shared displays and recorders (libtredici-hosts.so.0)
#   libtredici-dev     link names (or static libraries), headers, CMake
#                      package and pkg-config files, for programs of one's own
#   tredici-data       the sample pictures, which the programs read and the
#                      examples bring beside themselves
#   tredici-video      the video recorder, a module linked against FFmpeg
#                      that a run opens only when it records a video
# The programs link the engine into themselves, so tredici stands alone.
# Their library dependencies are found by dpkg-shlibdeps; each has the
# licence in Debian's machine-readable format and a changelog.
set(CPACK_PACKAGE_NAME tredici)
set(CPACK_PACKAGE_VENDOR "tredici")
set(CPACK_PACKAGE_CONTACT "tredici developers <tredici@users.noreply.github.com>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TREDICI_SHARED)
  set(CPACK_COMPONENTS_ALL programs pictures library hosts_library development)
else()
  set(CPACK_COMPONENTS_ALL programs pictures development)
endif()
if(FFMPEG_FOUND)
  list(APPEND CPACK_COMPONENTS_ALL video)
endif()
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

# The programs read the pictures; the same version's, as they were made together.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "tredici-data (= ${PROJECT_VERSION})")
# The video recorder, which --video opens (FFmpeg's libraries with it).
if(FFMPEG_FOUND)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS "tredici-video (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_RECOMMENDS "tredici-video (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME tredici-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_VIDEO_DESCRIPTION "VGA mode 13h engine: video recording
The video recorder of the tredici PC (--video=run.mp4 or run.webm: H.264 or
VP9 that browsers play) as a module of its own, linked against FFmpeg's
libraries, which a program loads only when it records a video.")
set(CPACK_DEBIAN_PICTURES_PACKAGE_NAME tredici-data)
set(CPACK_DEBIAN_PICTURES_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PICTURES_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PICTURES_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PICTURES_DESCRIPTION "VGA mode 13h engine: sample pictures
The 256-colour PCX pictures that the tredici demos fly over and the engine's
examples read, in share/tredici/pictures, where installed programs find
them and the examples' builds take them from.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtredici${TREDICI_SOVERSION})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "VGA mode 13h engine: shared library
The tredici engine for VGA mode 13h (320 x 200, 256 colours) and the
stand-in PC it runs on, headless, with the face its tests drive it by:
the library that mode 13h programs built on tredici link.")
set(CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_NAME libtredici-hosts${TREDICI_SOVERSION})
set(CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_HOSTS_LIBRARY_DESCRIPTION "VGA mode 13h engine: window, terminal and recordings
The displays and recorders of the tredici PC as a shared library: a window
(SDL2), a terminal (sixels, kitty pictures or text cells), and recordings
as PNG frames, GIF and video, for mode 13h programs built on tredici.")

# The shared libraries' packages: a shlibs file each, so that a package of
# a program built on them depends on them by itself, at this version or any
# later one of the same SONAME (its promise); the loader's cache refreshed by
# a trigger, as Debian asks, and no maintainer scripts. CPack would write
# ldconfig scripts for any package whose dependencies it works out, so for
# these two dpkg-shlibdeps is run at packaging time by
# cmake/package_depends.cmake instead.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SHLIBDEPS OFF)  # the module's too, for the same reason
foreach(entry "LIBRARY|tredici|${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}"
              "HOSTS_LIBRARY|tredici-hosts|${CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_NAME}")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 component)
  list(GET parts 1 library)
  list(GET parts 2 package)
  set(control ${CMAKE_BINARY_DIR}/packaging/${package})
  file(WRITE ${control}/shlibs "lib${library} ${TREDICI_SOVERSION} ${package} (>= ${PROJECT_VERSION})\n")
  set(CPACK_DEBIAN_${component}_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/library/triggers ${control}/shlibs)
endforeach()
set(depends_content "set(TREDICI_VERSION \"${PROJECT_VERSION}\")
set(TREDICI_PACKAGING \"${CMAKE_BINARY_DIR}/packaging\")
")
if(TREDICI_SHARED)
  string(APPEND depends_content "set(TREDICI_LIBRARY_FILE \"$<TARGET_FILE:tredici_library>\")
set(TREDICI_HOSTS_LIBRARY_FILE \"$<TARGET_FILE:tredici_hosts_library>\")
set(TREDICI_LIBRARY_PACKAGE \"${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}\")
")
endif()
if(FFMPEG_FOUND)
  string(APPEND depends_content "set(TREDICI_VIDEO_FILE \"$<TARGET_FILE:tredici_video>\")\n")
endif()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/depends.cmake CONTENT "${depends_content}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_depends.cmake)
set(CPACK_TREDICI_DEPENDS_FILE ${CMAKE_BINARY_DIR}/packaging/depends.cmake)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtredici-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "VGA mode 13h engine: development files
The tredici engine and its stand-in PC as libraries to link, with headers,
a CMake package (find_package(tredici)) and pkg-config files (tredici,
tredici-hosts, tredici-testing), for mode 13h programs of one's own.")
# The libraries themselves, at this version; and the host libraries' own
# development files, which a static link needs (pkg-config --static names
# them).
set(dev_depends "")
if(TREDICI_SHARED)
  string(APPEND dev_depends ", ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
  string(APPEND dev_depends ", ${CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_NAME} (= ${PROJECT_VERSION})")
endif()
foreach(entry "PNG_FOUND|libpng-dev" "GIF_FOUND|libgif-dev" "SDL2_FOUND|libsdl2-dev" "X11_FOUND|libx11-dev"
              "CHAFA_FOUND|libchafa-dev" "DEFLATE_FOUND|libdeflate-dev"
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
# The examples' pictures.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "tredici-data (= ${PROJECT_VERSION})")

# The licence and the changelog, in each package's documentation folder.
find_program(TREDICI_GZIP gzip)
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog} COMMAND ${TREDICI_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(tredici_changelog ALL DEPENDS ${changelog})
set(documented "programs|tredici" "pictures|tredici-data" "development|libtredici-dev")
if(FFMPEG_FOUND)
  list(APPEND documented "video|tredici-video")
endif()
if(TREDICI_SHARED)
  list(APPEND documented "library|${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}"
       "hosts_library|${CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_NAME}")
endif()
foreach(entry ${documented})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 component)
  list(GET parts 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
include(CPack)
