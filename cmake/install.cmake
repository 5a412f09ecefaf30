# What `cmake --install` puts under the prefix, and the Debian package cpack
# makes of it. veldt and its help install from veldt/CMakeLists.txt.
include(GNUInstallDirs)

set(VANT_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS vantsw vantsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(vant_manuals vantsw vantsim)
if(TARGET veldt)
  list(APPEND vant_manuals veldt)
  install(FILES ${VANT_PACKAGING_DIR}/veldt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANT_PACKAGING_DIR}/veldt.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
foreach(page ${vant_manuals})
  install(FILES ${VANT_PACKAGING_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Documentation only: installing a udev rule is the administrator's choice.
install(FILES ${VANT_PACKAGING_DIR}/60-vant-serial.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vant)
set(CPACK_PACKAGE_VENDOR "Velmora R&D")
set(CPACK_PACKAGE_CONTACT "VANT maintainers <vant@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VANT Interbus-S master: configuration utility, firmware downloader, simulator")
set(CPACK_PACKAGE_DESCRIPTION
    "vantsw edits, keeps, sends and fetches the configuration of the VANT module, views its\n"
    "registers and statistics and runs a serial terminal; veldt downloads firmware into it;\n"
    "vantsim simulates the module on a pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The run-time libraries (ncurses, Qt, the C++ library) as dpkg-shlibdeps
# finds them in the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY vant)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
