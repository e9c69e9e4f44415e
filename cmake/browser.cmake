# The pages: each program compiled for the browser (WebAssembly; waits yield
# to the page through ASYNCIFY), its sample picture preloaded, with a page of
# its own, in one folder any static file server can serve. The index page's
# stills are made by the native build (scripts/build-web.sh).
set(TREDICI_SITE ${CMAKE_BINARY_DIR}/site)
set(picture_razir fondo.pcx)
set(picture_urti fondo.pcx)
set(picture_davuz imm5.pcx)
set(picture_showcase vista.pcx)
set(what_razir "balls bouncing over a picture")
set(what_urti "balls bouncing and colliding over a picture")
set(what_davuz "a flight leaving a fading trail of colours")
set(what_showcase "the engine's effects, one after another")
set(STILLS "")
foreach(program razir urti davuz showcase)
  set_target_properties(${program} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TREDICI_SITE})
  target_link_options(${program} PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
    -sINITIAL_MEMORY=16777216
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/pictures/${picture_${program}}@/${picture_${program}}")
  set(PROGRAM ${program})
  set(PICTURE ${picture_${program}})
  set(WHAT ${what_${program}})
  set(KEYS "Any key ends it.")
  if(program STREQUAL "showcase")
    set(KEYS "Esc ends it.")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/web/page.html.in ${TREDICI_SITE}/${program}.html @ONLY)
  string(APPEND STILLS "  <a href=\"${program}.html\"><img src=\"stills/${program}.png\" alt=\"${program}\">${program}: ${WHAT}</a>\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/web/index.html.in ${TREDICI_SITE}/index.html @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/tredici.js ${TREDICI_SITE}/tredici.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/web/tredici.css ${TREDICI_SITE}/tredici.css COPYONLY)
