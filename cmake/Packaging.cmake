# Installation and Debian packages.
#
# `cmake --install BUILD [--prefix /usr]` lays out:
#   bin/kaskom, bin/kaskom-sim                 component "kaskom"  (no Qt)
#   share/man/man1/kaskom.1, kaskom-sim.1      component "kaskom"  (when pandoc is found)
#   bin/kaskom-gui                             component "gui"     (when the window is built)
#   libexec/kaskom/kaskom-gui-start            component "gui": the desktop entry's starter
#   share/applications/kaskom-gui.desktop      component "gui"
#   share/icons/hicolor/scalable/apps/kaskom.svg  component "gui": the desktop entry's icon
# `cpack -G DEB` in the build directory turns the components into the packages "kaskom" and
# "kaskom-gui" (which depends on "kaskom" and Qt). Installing and packaging never build:
# build the programs first (scripts/package.sh does both).
include(GNUInstallDirs)

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS kaskom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kaskom)
if(TARGET kaskom-sim)
    install(TARGETS kaskom-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT kaskom)
endif()

# Manual pages: Markdown in man/, turned into roff by pandoc.
find_program(KASKOM_PANDOC pandoc)
if(KASKOM_PANDOC)
    set(KASKOM_MAN_PAGES)
    foreach(page kaskom kaskom-sim)
        set(source ${CMAKE_SOURCE_DIR}/man/${page}.1.md)
        set(output ${CMAKE_BINARY_DIR}/man/${page}.1)
        add_custom_command(
            OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND ${KASKOM_PANDOC} --standalone --to man
                    --metadata "footer=kaskom ${PROJECT_VERSION}" ${source} -o ${output}
            DEPENDS ${source}
            COMMENT "Manual page ${page}(1)"
            VERBATIM)
        list(APPEND KASKOM_MAN_PAGES ${output})
    endforeach()
    add_custom_target(man_pages ALL DEPENDS ${KASKOM_MAN_PAGES})
    install(FILES ${KASKOM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT kaskom)
else()
    message(STATUS "pandoc not found (Debian: pandoc): the manual pages are not built")
endif()

set(KASKOM_COMPONENTS kaskom)
if(TARGET kaskom-gui)
    install(TARGETS kaskom-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
    install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/kaskom-gui-start
            DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kaskom COMPONENT gui)
    set(KASKOM_GUI_START ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kaskom/kaskom-gui-start)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/kaskom-gui.desktop.in
                   ${CMAKE_BINARY_DIR}/kaskom-gui.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/kaskom-gui.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/kaskom.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
    list(APPEND KASKOM_COMPONENTS gui)
endif()

set(CPACK_PACKAGE_NAME kaskom)
set(CPACK_PACKAGE_VENDOR "KASKOM for Linux")
set(CPACK_PACKAGE_CONTACT "KASKOM for Linux maintainers <kaskom@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Data transfers between a PC and Sharp ER-A280N/F cash registers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL ${KASKOM_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)

set(CPACK_DEBIAN_KASKOM_PACKAGE_NAME kaskom)
set(CPACK_COMPONENT_KASKOM_DESCRIPTION
    "Command files, the serial block protocol, SD-card files and data conversions for Sharp ER-A280N/F registers; with the register simulator kaskom-sim. Needs no display and no Qt.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME kaskom-gui)
set(CPACK_COMPONENT_GUI_DESCRIPTION "The KASKOM window (Qt 6): editor, terminal view and register utilities.")
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "kaskom (= ${PROJECT_VERSION})")
# Qt's own buttons and dialogs in Czech; without it they are English.
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "qt6-translations-l10n")

# The libraries a package needs come from its binaries when dpkg-shlibdeps (dpkg-dev) is
# there; otherwise they are named here.
find_program(KASKOM_SHLIBDEPS dpkg-shlibdeps)
if(KASKOM_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    set(CPACK_DEBIAN_KASKOM_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
    string(APPEND CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
           ", libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, libqt6widgets6, "
           "libqt6printsupport6")
endif()

include(CPack)
