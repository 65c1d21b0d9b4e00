# Installing on a Linux desktop: the menu entry, the AppStream metainfo and the icons beside the binaries
# and resources; CPack turns the installed tree into a .deb whose dependencies dpkg-shlibdeps computes.
include(GNUInstallDirs)

if(TARGET orvanel)
  set(ORVANEL_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.desktop.in
                 ${ORVANEL_PACKAGING_DIR}/${ORVANEL_BUNDLE_IDENTIFIER}.desktop @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/app.metainfo.xml.in
                 ${ORVANEL_PACKAGING_DIR}/${ORVANEL_BUNDLE_IDENTIFIER}.metainfo.xml @ONLY)

  add_executable(orvanel-app-icons ${PROJECT_SOURCE_DIR}/QuorlaApp/Packaging/AppIcons.cpp)
  target_link_libraries(orvanel-app-icons PRIVATE QuorlaAppLib)
  set(ORVANEL_ICON_STAMP ${ORVANEL_PACKAGING_DIR}/icons.stamp)
  add_custom_command(OUTPUT ${ORVANEL_ICON_STAMP}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:orvanel-app-icons>
            ${PROJECT_SOURCE_DIR}/QuorlaApp/resources/Logo.png ${ORVANEL_PACKAGING_DIR}/icons/hicolor
            ${ORVANEL_BUNDLE_IDENTIFIER}
    COMMAND ${CMAKE_COMMAND} -E touch ${ORVANEL_ICON_STAMP}
    DEPENDS orvanel-app-icons ${PROJECT_SOURCE_DIR}/QuorlaApp/resources/Logo.png
    COMMENT "Drawing the desktop icons")
  add_custom_target(OrvanelDesktopIcons ALL DEPENDS ${ORVANEL_ICON_STAMP})

  install(FILES ${ORVANEL_PACKAGING_DIR}/${ORVANEL_BUNDLE_IDENTIFIER}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORVANEL_PACKAGING_DIR}/${ORVANEL_BUNDLE_IDENTIFIER}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${ORVANEL_PACKAGING_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_VERSION ${ORVANEL_APP_VERSION})
set(CPACK_PACKAGE_VENDOR Orvanel)
set(CPACK_PACKAGE_CONTACT ${ORVANEL_SUPPORT_EMAIL})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Research daily market prices across a whole universe of assets")
set(CPACK_PACKAGE_DESCRIPTION "Orvanel keeps daily price histories of stocks, indexes, crypto assets and commodity
futures in a local database and screens them: historical analogs, volatility compression, relative strength,
chart patterns and where the screens agree.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORVANEL_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Time zones for the market calendars, fonts for the window; the libraries come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_STRIP_FILES ON)
include(CPack)
