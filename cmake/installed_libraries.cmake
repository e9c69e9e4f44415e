# The installed libraries, made of the objects the project's own programs
# and tests link as static archives:
#   libtredici        the engine, the PC and the testing face (headless)
#   libtredici-hosts  the displays and recorders (SDL2, terminfo, libpng, ...)
# Shared (libtredici.so.0 and libtredici-hosts.so.0), exporting only what the
# installed headers declare, or static on request.
if(TREDICI_SHARED)
  set(kind SHARED)
else()
  set(kind STATIC)
endif()

add_library(tredici_library ${kind} $<TARGET_OBJECTS:tredici_engine> $<TARGET_OBJECTS:tredici_pc>
                                    $<TARGET_OBJECTS:tredici_files> $<TARGET_OBJECTS:tredici_testing>
                                    $<TARGET_OBJECTS:tredici_kernels> $<TARGET_OBJECTS:tredici_recorder_rows>)
target_include_directories(tredici_library INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tredici>)
add_library(tredici_hosts_library ${kind} $<TARGET_OBJECTS:tredici_hosts>)
target_link_libraries(tredici_hosts_library PUBLIC tredici_library PRIVATE tredici_host_libraries)
set_target_properties(tredici_library PROPERTIES OUTPUT_NAME tredici EXPORT_NAME engine)
# tredici::hosts. The PC refers to the hosts' table only weakly, and a
# program calls nothing in the hosts itself. A static hosts library is
# linked because the program asks for the table (-u); a shared one is kept
# by a strong reference to it, which the program asks for from a small
# static library (pc/display/hosts_link.cpp).
add_library(tredici_installed_hosts INTERFACE)
if(TREDICI_SHARED)
  add_library(tredici_hosts_link STATIC ${PROJECT_SOURCE_DIR}/pc/display/hosts_link.cpp)
  set_target_properties(tredici_hosts_link PROPERTIES OUTPUT_NAME tredici-hosts-link EXPORT_NAME hosts_link)
  target_link_libraries(tredici_hosts_link INTERFACE tredici_hosts_library)
  target_link_options(tredici_installed_hosts INTERFACE "LINKER:--undefined=tredici_hosts_link")
  target_link_libraries(tredici_installed_hosts INTERFACE tredici_hosts_link tredici_hosts_library)
else()
  target_link_options(tredici_installed_hosts INTERFACE "LINKER:--undefined=tredici_hosts_drivers")
  target_link_libraries(tredici_installed_hosts INTERFACE tredici_hosts_library)
endif()
set_target_properties(tredici_installed_hosts PROPERTIES EXPORT_NAME hosts)
set_target_properties(tredici_hosts_library PROPERTIES OUTPUT_NAME tredici-hosts EXPORT_NAME hosts_library)
foreach(library tredici_library tredici_hosts_library)
  set_target_properties(${library} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${TREDICI_SOVERSION})
  if(TREDICI_SHARED)
    # Every name a library needs is in it or in a library it names (but for
    # the sanitizers' runtime, which clang links into programs only).
    if(NOT TREDICI_SANITIZE AND NOT TREDICI_FUZZ)
      target_link_options(${library} PRIVATE "LINKER:--no-undefined")
    endif()
    # Nor the standard library's template code compiled into it.
    target_link_options(${library} PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/exported.map")
    set_property(TARGET ${library} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exported.map)
  endif()
endforeach()
# The PC and its testing face, by the names the build tree gives them.
add_library(tredici_installed_pc INTERFACE)
add_library(tredici_installed_testing INTERFACE)
target_link_libraries(tredici_installed_pc INTERFACE tredici_library)
target_link_libraries(tredici_installed_testing INTERFACE tredici_library)
set_target_properties(tredici_installed_pc PROPERTIES EXPORT_NAME pc)
set_target_properties(tredici_installed_testing PROPERTIES EXPORT_NAME testing)
set_target_properties(tredici_host_libraries PROPERTIES EXPORT_NAME host_libraries)

# Debian's split: each shared library in a package of its own (libtredici0,
# libtredici-hosts0), the link names and static libraries for development
# (libtredici-dev).
install(TARGETS tredici_library EXPORT trediciTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS tredici_hosts_library EXPORT trediciTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT hosts_library NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS tredici_installed_pc tredici_installed_testing tredici_installed_hosts EXPORT trediciTargets COMPONENT development)
if(TREDICI_SHARED)
  install(TARGETS tredici_hosts_link EXPORT trediciTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT development)
endif()
if(NOT TREDICI_SHARED)
  # A static hosts library is linked with the libraries it uses.
  install(TARGETS tredici_host_libraries EXPORT trediciTargets COMPONENT development)
endif()
