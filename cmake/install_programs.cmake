# The programs, as a person installs them: in bin/, with a man page each, and for each demo a .desktop file and an icon that the
# picture tool makes from the demo's own frame. An installed program finds
# the installed sample pictures from any folder (see --dir).
install(TARGETS razir urti davuz showcase tredici-pictures RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TREDICI_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/share)
# The manual pages: each demo's made by the demo itself from the table its
# --help and the README's settings come from (--man-page); the picture
# tool's written by hand. Installed compressed, as Debian keeps them.
find_program(TREDICI_GZIP gzip)
set(man_pages "")
foreach(entry "razir|6" "urti|6" "davuz|6" "showcase|6" "tredici-pictures|1")
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 program)
  list(GET parts 1 section)
  set(page ${TREDICI_GENERATED}/man/${program}.${section})
  if(program STREQUAL "tredici-pictures")
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TREDICI_GENERATED}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/tools/tredici-pictures.1 ${page}
      DEPENDS ${PROJECT_SOURCE_DIR}/tools/tredici-pictures.1 VERBATIM)
  else()
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TREDICI_GENERATED}/man
      COMMAND sh -c "\"$1\" --man-page > \"$2\"" sh $<TARGET_FILE:${program}> ${page}
      DEPENDS ${program} VERBATIM)
  endif()
  list(APPEND man_pages ${page})
  if(TREDICI_GZIP)
    add_custom_command(OUTPUT ${page}.gz COMMAND ${TREDICI_GZIP} -9n -c ${page} > ${page}.gz DEPENDS ${page})
    list(APPEND man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()
add_custom_target(tredici_man_pages ALL DEPENDS ${man_pages})

if(PNG_FOUND)
  set(icons "")
  # The frame each icon is made from, a retrace where the demo shows itself
  # well, and the square of it shown: razir's whole scene, balls in front of
  # and behind the aqueduct; urti's balls close up, where two meet.
  foreach(entry "razir|70|40,0,240|Razir|Seven shaded balls fly behind and in front of an aqueduct"
                "urti|240|175,10,120|Urti|Seven balls that turn back when they touch, over an aqueduct"
                "davuz|300|40,0,240|Davuz|One ball over a black screen, leaving a long glowing trail"
                "showcase|150|40,0,240|tredici showcase|Every effect of the mode 13h engine, one scene after another")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 demo)
    list(GET parts 1 frame)
    list(GET parts 2 region)
    list(GET parts 3 title)
    list(GET parts 4 comment)
    set(icon ${TREDICI_GENERATED}/icons/tredici-${demo}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TREDICI_GENERATED}/icons
      COMMAND ${CMAKE_COMMAND} -E env TREDICI_HOST=headless TREDICI_CLOCK=virtual TREDICI_TIME=1000000
              TREDICI_KEYS=${frame} TREDICI_PNG=${TREDICI_GENERATED}/icons/${demo}-frame.png
              $<TARGET_FILE:${demo}> --dir=${PROJECT_SOURCE_DIR}/pictures
      COMMAND tredici-pictures icon --region=${region} ${TREDICI_GENERATED}/icons/${demo}-frame.png ${icon}
      DEPENDS ${demo} tredici-pictures ${PROJECT_SOURCE_DIR}/pictures/fondo.pcx ${PROJECT_SOURCE_DIR}/pictures/imm5.pcx
              ${PROJECT_SOURCE_DIR}/pictures/vista.pcx
      VERBATIM)
    list(APPEND icons ${icon})
    set(desktop ${TREDICI_GENERATED}/applications/tredici-${demo}.desktop)
    file(WRITE ${desktop} "[Desktop Entry]
Type=Application
Name=${title}
Comment=${comment}
Exec=${demo}
Icon=tredici-${demo}
Terminal=false
Categories=Game;ArcadeGame;
Keywords=demo;VGA;mode 13h;DOS;retro;bouncing balls;
StartupWMClass=${demo}
")
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
    install(FILES ${desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  endforeach()
  add_custom_target(tredici_icons ALL DEPENDS ${icons})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.tredici.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
else()
  message(STATUS "tredici: libpng not found, icons left out")
endif()
