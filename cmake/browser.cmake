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
  target_link_options(${program} PRIVATE -sASYNCIFY "-sASYNCIFY_IMPORTS=page_wait,emscripten_sleep" -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
    -sINITIAL_MEMORY=16777216
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/pictures/${picture_${program}}@/${picture_${program}}")
  set(PROGRAM ${program})
  set(PICTURE ${picture_${program}})
  set(WHAT ${what_${program}})
  set(KEYS "Any key ends it.")
  if(program STREQUAL "showcase")
    set(KEYS "Esc ends it; any other key moves on.")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/web/page.html.in ${TREDICI_SITE}/${program}.html @ONLY)
  string(APPEND STILLS "  <li><a href=\"${program}.html\"><img src=\"stills/${program}.png\" alt=\"\">${program}: ${WHAT}</a></li>\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/web/index.html.in ${TREDICI_SITE}/index.html @ONLY)
foreach(file tredici.js keys.js screen.js png.js picture.js tredici.css)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${TREDICI_SITE}/${file} COPYONLY)
endforeach()

# The picture converter of the picture tool, for a picture of one's own:
# loaded by the page only when one is chosen.
add_executable(pictures ${PROJECT_SOURCE_DIR}/tools/page_converter.cpp ${PROJECT_SOURCE_DIR}/tools/picture_convert.cpp
  ${PROJECT_SOURCE_DIR}/tools/quantise.cpp ${PROJECT_SOURCE_DIR}/tools/fit_screen.cpp
  ${PROJECT_SOURCE_DIR}/tools/pcx_codec.cpp)
target_include_directories(pictures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pictures PRIVATE tredici_files)
target_compile_options(pictures PRIVATE ${TREDICI_WARNINGS} -ffp-contract=off)
set_target_properties(pictures PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${TREDICI_SITE})
target_link_options(pictures PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=TrediciPictures -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sFILESYSTEM=0 "-sEXPORTED_FUNCTIONS=_malloc,_free,_convert_rgba,_convert_pcx,_convert_result,_convert_error"
  "-sEXPORTED_RUNTIME_METHODS=UTF8ToString")
