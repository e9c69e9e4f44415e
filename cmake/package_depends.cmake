# Read by cpack when it packages (CPACK_PROJECT_CONFIG_FILE): the shared
# libraries' and the video module's packages' dependencies, found by dpkg-shlibdeps on the built
# libraries as CPack would, but without the ldconfig scripts CPack then
# writes (the packages refresh the cache by a trigger). The hosts library
# needs the engine's at its very version: the two are one build.
if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT EXISTS "${CPACK_TREDICI_DEPENDS_FILE}")
  return()
endif()
include("${CPACK_TREDICI_DEPENDS_FILE}")

function(tredici_shlib_depends library out)
  set(dir ${TREDICI_PACKAGING}/shlibdeps)
  file(MAKE_DIRECTORY ${dir}/debian)
  file(WRITE ${dir}/debian/control "Source: tredici\n\nPackage: tredici\nArchitecture: any\n")
  set(search "")
  if(TREDICI_LIBRARY_FILE)  # the project's own libraries, where they are built
    get_filename_component(libraries ${TREDICI_LIBRARY_FILE} DIRECTORY)
    set(search -l${libraries})
  endif()
  execute_process(COMMAND dpkg-shlibdeps -O --ignore-missing-info ${search} -e${library}
    WORKING_DIRECTORY ${dir} OUTPUT_VARIABLE said ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps ${library}: ${error}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${said}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(TREDICI_LIBRARY_FILE)
  tredici_shlib_depends(${TREDICI_LIBRARY_FILE} engine)
  tredici_shlib_depends(${TREDICI_HOSTS_LIBRARY_FILE} hosts)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "${engine}")
  set(CPACK_DEBIAN_HOSTS_LIBRARY_PACKAGE_DEPENDS "${TREDICI_LIBRARY_PACKAGE} (= ${TREDICI_VERSION}), ${hosts}")
endif()
if(TREDICI_VIDEO_FILE)  # the video recorder's module: FFmpeg's libraries and what they need
  tredici_shlib_depends(${TREDICI_VIDEO_FILE} video)
  set(CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "${video}")
endif()
