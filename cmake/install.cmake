# Install the engine as others link it, as a CMake package:
# find_package(tredici), then tredici::engine (headless, no host library at
# all; tredici::pc and tredici::testing, the PC's testing face, are the same
# library), with tredici::hosts for the window, the terminal and the
# recordings. Two libraries: libtredici (the engine, the PC, the testing
# face) and libtredici-hosts, shared with a SONAME, or static with
# TREDICI_SHARED=OFF.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
include(cmake/installed_libraries.cmake)
install(FILES engine/engine.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tredici/engine COMPONENT development)
# pc.h for programs; testing.h (with the frame, the trace and the timing it names) for their tests.
install(FILES pc/pc.h pc/testing.h pc/frame.h pc/trace.h pc/timing.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tredici/pc
        COMPONENT development)

# The examples' sources and the template project, to read and copy.
if(TREDICI_EXAMPLES)
  install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tredici/examples COMPONENT development)
endif()
install(DIRECTORY template DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tredici/examples COMPONENT development)

# The sample pictures by name (nothing else that may lie in the folder), a
# package of their own: the programs need them, the examples read them.
set(TREDICI_PICTURES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tredici/pictures)
install(FILES pictures/fondo.pcx pictures/imm5.pcx pictures/vista.pcx pictures/walker.pcx
        DESTINATION ${TREDICI_PICTURES_INSTALL_DIR} COMPONENT pictures)
install(EXPORT trediciTargets NAMESPACE tredici:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici
        COMPONENT development)
# The host libraries the hosts were built with are needed again to link
# them, when they are static (shared ones name their own).
set(TREDICI_DEPENDENCIES "")
if(PNG_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(PNG)\n")
endif()
if(GIF_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(GIF)\n")
endif()
if(ZLIB_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(ZLIB)\n")
endif()
if(SDL2_FOUND AND TREDICI_SDL2_FROM_PKGCONFIG)
  # Found by pkg-config here: the same there, under the target name the PC links.
  string(APPEND TREDICI_DEPENDENCIES [=[
find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::SDL2PC)
  pkg_check_modules(SDL2PC REQUIRED QUIET IMPORTED_TARGET sdl2)
endif()
]=])
elseif(SDL2_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(SDL2 CONFIG)\n")
endif()
if(SDL2_FOUND AND X11_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(X11)\n")
endif()
if(CHAFA_FOUND)
  string(APPEND TREDICI_DEPENDENCIES [=[
find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::CHAFA)
  pkg_check_modules(CHAFA REQUIRED QUIET IMPORTED_TARGET chafa)
endif()
]=])
endif()
if(DEFLATE_FOUND)
  string(APPEND TREDICI_DEPENDENCIES [=[
find_dependency(PkgConfig)
if(NOT TARGET PkgConfig::DEFLATE)
  pkg_check_modules(DEFLATE REQUIRED QUIET IMPORTED_TARGET libdeflate)
endif()
]=])
endif()
if(TREDICI_SHARED)
  set(TREDICI_DEPENDENCIES "")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
@TREDICI_DEPENDENCIES@
include("${CMAKE_CURRENT_LIST_DIR}/trediciTargets.cmake")
# The installed sample pictures (there when tredici-data is installed).
set(TREDICI_PICTURES_DIR "@PACKAGE_TREDICI_PICTURES_INSTALL_DIR@")
]=])
configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici
  PATH_VARS TREDICI_PICTURES_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/trediciConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/trediciConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici COMPONENT development)

# pkg-config, for builds without CMake: pkg-config --cflags --libs tredici
# (--static too, for static libraries). The testing face is in libtredici.
set(TREDICI_PC_REQUIRES "")
set(TREDICI_PC_LIBS "-lpthread")
if(TREDICI_TINFO AND TREDICI_TERM_H)
  string(PREPEND TREDICI_PC_LIBS "-ltinfo ")
endif()
if(PNG_FOUND)
  string(APPEND TREDICI_PC_REQUIRES " libpng")
endif()
if(ZLIB_FOUND)
  string(APPEND TREDICI_PC_REQUIRES " zlib")
endif()
if(DEFLATE_FOUND)
  string(APPEND TREDICI_PC_REQUIRES " libdeflate")
endif()
if(CHAFA_FOUND)
  string(APPEND TREDICI_PC_REQUIRES " chafa")
endif()
if(FFMPEG_FOUND)
  # The video recorder is a module the hosts open (dlopen): FFmpeg is its, not theirs.
  if(CMAKE_DL_LIBS)
    string(APPEND TREDICI_PC_LIBS " -l${CMAKE_DL_LIBS}")
  endif()
endif()
if(GIF_FOUND)
  string(PREPEND TREDICI_PC_LIBS "-lgif ")
endif()
if(SDL2_FOUND)
  string(APPEND TREDICI_PC_REQUIRES " sdl2")
  if(X11_FOUND)
    string(APPEND TREDICI_PC_REQUIRES " x11")
  endif()
endif()
# tredici: the engine and the PC, headless, no host library; tredici-hosts
# adds the displays and recorders; tredici-testing the PC's testing face.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tredici.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@
includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@
picturesdir=${prefix}/@TREDICI_PICTURES_INSTALL_DIR@

Name: tredici
Description: A 2D engine for VGA mode 13h and the stand-in PC it runs on (headless)
Version: @PROJECT_VERSION@
Cflags: -I${includedir}/tredici
Libs: -L${libdir} -ltredici
]=])
# The hosts are asked for (-u): their table when static, the reference that
# keeps them when shared (see installed_libraries.cmake).
if(TREDICI_SHARED)
  set(TREDICI_PC_HOSTS "-Wl,--undefined=tredici_hosts_link -ltredici-hosts-link -ltredici-hosts")
else()
  set(TREDICI_PC_HOSTS "-Wl,--undefined=tredici_hosts_drivers -ltredici-hosts")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tredici-hosts.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@

Name: tredici-hosts
Description: The tredici PC's window, terminal and recordings
Version: @PROJECT_VERSION@
Requires: tredici = @PROJECT_VERSION@
Libs: -L${libdir} @TREDICI_PC_HOSTS@
Requires.private:@TREDICI_PC_REQUIRES@
Libs.private: @TREDICI_PC_LIBS@
]=])
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/tredici-testing.pc.in [=[
prefix=${pcfiledir}/../..
libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@

Name: tredici-testing
Description: Driving the tredici PC from a test: the virtual clock, keys, the frame shown
Version: @PROJECT_VERSION@
Requires: tredici = @PROJECT_VERSION@
]=])
foreach(pc tredici tredici-hosts tredici-testing)
  configure_file(${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
endforeach()
