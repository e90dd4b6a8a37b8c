# The application's icons, its compiled-in window icon and its desktop entry.
set(ZARN_ICONS ${CMAKE_SOURCE_DIR}/app-config/icons)
set(window_icon_cpp ${CMAKE_BINARY_DIR}/generated/window_icon_rgba.cpp)
add_custom_command(OUTPUT ${window_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${ZARN_ICONS}/32x32.rgba -DOUTPUT=${window_icon_cpp}
          -DSYMBOL=kWindowIconRgba -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS ${ZARN_ICONS}/32x32.rgba ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  VERBATIM)
target_sources(zarn_core PRIVATE ${window_icon_cpp})

include(GNUInstallDirs)
foreach(size IN ITEMS 32x32 128x128)
  install(FILES ${ZARN_ICONS}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
          RENAME app.zarn.Zarn.png)
endforeach()
install(FILES ${ZARN_ICONS}/128x128@2x.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME app.zarn.Zarn.png)
install(FILES ${CMAKE_SOURCE_DIR}/app-config/app.zarn.Zarn.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(ZARN_GUI)
  install(PROGRAMS $<TARGET_FILE:zarn> DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endif()
