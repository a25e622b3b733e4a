# Installing the program as a desktop program (binary, desktop entry, icons, metainfo) and
# packing the same tree as a Debian package: `cmake --build <build> --target package`.
# Without the Qt parts there is no program to install.
if(NOT TARGET sorvane)
  return()
endif()

include(GNUInstallDirs)

set(SORVANE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(SORVANE_ICON_SIZES 16 32 48 64 128 256)
set(icon_theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# The PNG icons are rendered from the one drawing at build time, so they never drift from it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size IN LISTS SORVANE_ICON_SIZES)
  set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/sorvane.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${SORVANE_DATA_DIR}/sorvane.svg
    DEPENDS ${SORVANE_DATA_DIR}/sorvane.svg
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${icon_theme_dir}/${size}x${size}/apps)
endforeach()
add_custom_target(sorvane_icons ALL DEPENDS ${icon_pngs})

install(TARGETS sorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SORVANE_DATA_DIR}/sorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SORVANE_DATA_DIR}/sorvane.svg DESTINATION ${icon_theme_dir}/scalable/apps)
install(FILES ${SORVANE_DATA_DIR}/org.sorvane.sorvane.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "Sorvane developers")
set(CPACK_PACKAGE_CONTACT "Sorvane developers <sorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Multi-track WAV mixer and editor with a Japanese user interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Mixes and edits PCM WAV recordings on several tracks, exact to the sample; the original files are only read, never written.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
# The Qt, ALSA and C++ runtime packages come from the libraries the binary links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows fall back to this font where the family they ask for is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-ipafont-gothic)
include(CPack)
