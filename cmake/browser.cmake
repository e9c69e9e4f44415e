# tredici's own site: the demos' pages (the examples add theirs in
# examples/), and an index with a still of each page, made by the native
# build (scripts/build-web.sh). The pages themselves: cmake/page.cmake.
tredici_add_page(razir PICTURES ${PROJECT_SOURCE_DIR}/pictures/fondo.pcx WHAT "balls bouncing over a picture")
tredici_add_page(urti PICTURES ${PROJECT_SOURCE_DIR}/pictures/fondo.pcx
  WHAT "balls bouncing and colliding over a picture")
tredici_add_page(davuz PICTURES ${PROJECT_SOURCE_DIR}/pictures/imm5.pcx WHAT "a flight leaving a fading trail of colours")
tredici_add_page(showcase PICTURES ${PROJECT_SOURCE_DIR}/pictures/vista.pcx WHAT "the engine's effects, one after another"
  KEYS "Esc ends it; any other key moves on.")

set(STILLS "")
set(EXAMPLE_STILLS "")
get_property(pages GLOBAL PROPERTY TREDICI_PAGES)
foreach(entry ${pages})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 program)
  list(GET parts 1 what)
  set(still "  <li><a href=\"${program}.html\"><img src=\"stills/${program}.png\" alt=\"\">${program}: ${what}</a></li>\n")
  if(program MATCHES "^(razir|urti|davuz|showcase)$")
    string(APPEND STILLS "${still}")
  else()
    string(APPEND EXAMPLE_STILLS "${still}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/web/index.html.in ${CMAKE_BINARY_DIR}/site/index.html @ONLY)
