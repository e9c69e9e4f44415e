# Install the engine and the PC as a CMake package: find_package(tredici)
# then link tredici::engine.
set_target_properties(tredici_engine PROPERTIES EXPORT_NAME engine)
set_target_properties(tredici_pc PROPERTIES EXPORT_NAME pc)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set_target_properties(tredici_files PROPERTIES EXPORT_NAME files)
install(TARGETS tredici_engine tredici_pc tredici_files EXPORT trediciTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES engine/engine.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tredici/engine)
install(FILES pc/pc.h pc/frame.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tredici/pc)

install(DIRECTORY pictures/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tredici/pictures)
install(EXPORT trediciTargets NAMESPACE tredici:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici)
# The host libraries the PC was built with are needed again to link it.
set(TREDICI_DEPENDENCIES "")
if(PNG_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(PNG)\n")
endif()
if(GIF_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(GIF)\n")
endif()
if(SDL2_FOUND)
  string(APPEND TREDICI_DEPENDENCIES "find_dependency(SDL2 CONFIG)\n")
  if(X11_FOUND)
    string(APPEND TREDICI_DEPENDENCIES "find_dependency(X11)\n")
  endif()
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
@TREDICI_DEPENDENCIES@
include("${CMAKE_CURRENT_LIST_DIR}/trediciTargets.cmake")
]=])
configure_package_config_file(${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/trediciConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/trediciConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/trediciConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tredici)
