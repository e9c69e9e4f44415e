# A program's page: the program compiled for the browser (WebAssembly; its
# waits yield to the page through ASYNCIFY), the pictures it reads preloaded,
# and a page of its own beside the pages' scripts, in one folder
# (CMAKE_BINARY_DIR/site) that any static file server can serve. The same
# for tredici's programs, its examples and a program of one's own built with
# emcmake against a checkout of tredici (add_subdirectory):
#
#   tredici_add_page(TARGET [PICTURES FILE...] [WHAT TEXT] [KEYS TEXT])
#
# PICTURES: the files the program reads, by path (relative ones from the
# calling folder), each seen by the program under its own name; the first is
# the one a visitor's picture replaces. WHAT: one line of what it is. KEYS:
# what the keys do (default "Any key ends it.").
set(TREDICI_WEB_SOURCE ${CMAKE_CURRENT_LIST_DIR}/.. CACHE INTERNAL "tredici's checkout, for its pages")

function(tredici_add_page target)
  cmake_parse_arguments(PARSE_ARGV 1 page "" "WHAT;KEYS" "PICTURES")
  set(site ${CMAKE_BINARY_DIR}/site)
  set(source ${TREDICI_WEB_SOURCE})
  set(preload "")
  set(PICTURE "")
  foreach(picture ${page_PICTURES})
    get_filename_component(path ${picture} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${picture} NAME)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "tredici_add_page(${target}): no picture ${path}")
    endif()
    list(APPEND preload "SHELL:--preload-file ${path}@/${name}")
    if(NOT PICTURE)
      set(PICTURE ${name})
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
  target_link_options(${target} PRIVATE -sASYNCIFY "-sASYNCIFY_IMPORTS=page_wait,emscripten_sleep"
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sINITIAL_MEMORY=16777216 ${preload})
  set(PROGRAM ${target})
  set(WHAT "${page_WHAT}")
  if(NOT WHAT)
    set(WHAT "a mode 13h program")
  endif()
  set(KEYS "${page_KEYS}")
  if(NOT KEYS)
    set(KEYS "Any key ends it.")
  endif()
  if(page_PICTURES)
    set(DATA ${target}.data)
    set(DATA_PRELOAD "<link rel=\"preload\" href=\"${target}.data\" as=\"fetch\" crossorigin>\n")
  else()
    set(DATA "")
    set(DATA_PRELOAD "")
  endif()
  # tredici's own site has an index with a still of each program; a site
  # of one's own has neither.
  if(TREDICI_SITE_INDEX)
    set(HEADING "<a href=\"index.html\">tredici</a> · ${target}")
    set_property(GLOBAL APPEND PROPERTY TREDICI_PAGES "${target}|${WHAT}")
  else()
    set(HEADING "${target}")
  endif()
  configure_file(${source}/web/page.html.in ${site}/${target}.html @ONLY)

  # What every page shares, once: its scripts and style, and the picture
  # tool's converter for a picture of one's own (loaded only when one is
  # chosen).
  get_property(shared GLOBAL PROPERTY TREDICI_PAGES_SHARED)
  if(shared)
    return()
  endif()
  set_property(GLOBAL PROPERTY TREDICI_PAGES_SHARED ON)
  # The page's scripts in one file (one request, not five: on a slow link
  # each costs a round trip), the loading watcher apart and first.
  foreach(file loading.js tredici.css noscript.css)
    configure_file(${source}/web/${file} ${site}/${file} COPYONLY)
  endforeach()
  set(bundle "")
  foreach(file keys.js screen.js png.js picture.js tredici.js)
    file(READ ${source}/web/${file} text)
    string(APPEND bundle "// ${file}\n${text}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}/web/${file})
  endforeach()
  file(WRITE ${site}/tredici.js "${bundle}")
  add_executable(tredici_page_pictures ${source}/tools/page_converter.cpp ${source}/tools/picture_convert.cpp
    ${source}/tools/quantise.cpp ${source}/tools/fit_screen.cpp ${source}/tools/pcx_codec.cpp)
  target_include_directories(tredici_page_pictures PRIVATE ${source})
  target_link_libraries(tredici_page_pictures PRIVATE tredici_files)
  target_compile_options(tredici_page_pictures PRIVATE -Wall -Wextra -ffp-contract=off)
  set_target_properties(tredici_page_pictures PROPERTIES OUTPUT_NAME pictures SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
  target_link_options(tredici_page_pictures PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=TrediciPictures -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web -sFILESYSTEM=0 "-sEXPORTED_FUNCTIONS=_malloc,_free,_convert_rgba,_convert_pcx,_convert_result,_convert_error"
    "-sEXPORTED_RUNTIME_METHODS=UTF8ToString")
endfunction()
