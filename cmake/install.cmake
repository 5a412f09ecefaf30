# What `cmake --install` puts under the prefix, and the Debian package cpack
# makes of it. veldt and its help install from veldt/CMakeLists.txt.
include(GNUInstallDirs)

set(VANT_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(VANT_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)

# A packager puts their own name and address here (-DVANT_MAINTAINER=...):
# the package's Maintainer field and the changelog's signatures. Debian's
# checks accept the default everywhere except as an address.
set(VANT_MAINTAINER "VANT maintainers <vant@localhost>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

install(TARGETS vantsw vantsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(vant_programs vantsw vantsim)
if(TARGET veldt)
  list(APPEND vant_programs veldt)
  install(FILES ${VANT_PACKAGING_DIR}/veldt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANT_PACKAGING_DIR}/veldt.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Manual pages carry the project's version and are installed compressed, as
# Debian wants them; gzip -n leaves out the time stamp so that two builds
# give the same bytes.
find_program(VANT_GZIP gzip REQUIRED)
set(vant_compressed "")
function(vant_gzip source out)
  add_custom_command(OUTPUT ${out}.gz
    COMMAND ${VANT_GZIP} -9 -n -c ${source} > ${out}.gz
    DEPENDS ${source}
    VERBATIM)
  set(vant_compressed ${vant_compressed} ${out}.gz PARENT_SCOPE)
endfunction()

foreach(program ${vant_programs})
  configure_file(${VANT_PACKAGING_DIR}/man/${program}.1 ${VANT_PACKAGING_OUT}/man/${program}.1 @ONLY)
  vant_gzip(${VANT_PACKAGING_OUT}/man/${program}.1 ${VANT_PACKAGING_OUT}/man/${program}.1)
  install(FILES ${VANT_PACKAGING_OUT}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${VANT_PACKAGING_DIR}/vant.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
endforeach()

# The licence in Debian's machine-readable copyright format, made from
# LICENSE so that the two never differ: the permission text after the
# copyright line becomes the licence paragraph, blank lines written " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE vant_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" vant_holder "${vant_license}")
set(vant_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" vant_terms "${vant_license}")
string(STRIP "${vant_terms}" vant_terms)
string(REPLACE "\n\n" "\n.\n" vant_terms "${vant_terms}")
string(REPLACE "\n" "\n " vant_terms "${vant_terms}")
file(WRITE ${VANT_PACKAGING_OUT}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: vant\n"
  "\n"
  "Files: *\n"
  "Copyright: ${vant_holder}\n"
  "License: Expat\n"
  " ${vant_terms}\n")
# The changelog's entries are signed by whoever makes the package.
configure_file(${VANT_PACKAGING_DIR}/changelog ${VANT_PACKAGING_OUT}/changelog @ONLY)
vant_gzip(${VANT_PACKAGING_OUT}/changelog ${VANT_PACKAGING_OUT}/changelog)
add_custom_target(vant_packaging_files ALL DEPENDS ${vant_compressed})

# Documentation only: installing a udev rule is the administrator's choice.
install(FILES ${VANT_PACKAGING_DIR}/60-vant-serial.rules DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${VANT_PACKAGING_OUT}/copyright
              ${VANT_PACKAGING_OUT}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vant)
set(CPACK_PACKAGE_VENDOR "Velmora R&D")
set(CPACK_PACKAGE_CONTACT "${VANT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANT_MAINTAINER}")
# Debian's rules: the summary does not repeat the package's name, and the
# long description's lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tools for the Interbus-S master module: configuration, firmware, simulator")
set(CPACK_PACKAGE_DESCRIPTION "\
vantsw edits, keeps, sends and fetches the configuration of the VANT
module, views its registers and statistics and runs a serial terminal;
veldt downloads firmware into it; vantsim simulates the module on a
pseudo-terminal or a TCP port.")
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
