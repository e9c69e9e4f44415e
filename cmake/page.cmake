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

# What never waits, though it calls through pointers (which ASYNCIFY would
# otherwise take as a way to a wait): the C library's printing and files,
# the standard containers' own code, the PC's start and settings, the input
# log's coding. Left uninstrumented, the page is some 8 kB (brotli) smaller.
# A program's own code is never named here: whatever of it may wait still
# can, through pointers or not.
set(TREDICI_PAGE_NEVER_WAITS
  fiprintf vfiprintf snprintf __vfprintf_internal printf_core fmt_fp out pad pop_arg
  fwrite fputs __fwritex __overflow fflush fclose fread close_file
  __getopt_long_core __getopt_msg
  "std::__2::basic_string*" "void std::__2::vector*" "std::__2::__tree*" "std::__2::pair*" "std::__2::__throw*"
  "std::__2::__vector_base*" "operator new*" "__cxxabiv1::*"
  "boot_machine*" "read_settings*" "Settings::*" "*SettingDef*" "*make_table*" "files::*" "input_log::*")
string(REPLACE ";" "\n" never_waits "${TREDICI_PAGE_NEVER_WAITS}")
file(WRITE ${CMAKE_BINARY_DIR}/page-never-waits.txt "${never_waits}\n")

# The pages' scripts minified where terser is there (Debian: node-terser).
find_program(TREDICI_NODE NAMES node nodejs)
set(TREDICI_NODE_PATH "$ENV{NODE_PATH}:/usr/share/nodejs")
if(TREDICI_NODE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${TREDICI_NODE_PATH} ${TREDICI_NODE} -e "require('terser')"
    RESULT_VARIABLE no_terser OUTPUT_QUIET ERROR_QUIET)
endif()
if(TREDICI_NODE AND NOT no_terser)
  set(TREDICI_MINIFY ${CMAKE_COMMAND} -E env NODE_PATH=${TREDICI_NODE_PATH} ${TREDICI_NODE}
    ${CMAKE_CURRENT_LIST_DIR}/minify.js CACHE INTERNAL "")
else()
  set(TREDICI_MINIFY "" CACHE INTERNAL "")
  message(STATUS "tredici: terser not found (Debian: node-terser), the pages' scripts are left as they are")
endif()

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
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sINITIAL_MEMORY=16777216
    -sASYNCIFY_REMOVE=@${CMAKE_BINARY_DIR}/page-never-waits.txt ${preload})
  if(TREDICI_MINIFY)  # (a step of its own: the link writes the script afresh each time)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}-minified.stamp
      COMMAND ${TREDICI_MINIFY} ${site}/${target}.js COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/${target}-minified.stamp
      DEPENDS ${target} VERBATIM)
    add_custom_target(${target}_page_script ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${target}-minified.stamp)
  endif()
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
  if(TREDICI_MINIFY)
    execute_process(COMMAND ${TREDICI_MINIFY} ${site}/tredici.js RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "tredici: the page's scripts could not be minified")
    endif()
  endif()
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
