# Installation. The Debian packages are built by debhelper from debian/ (scripts/package.sh),
# which installs through these rules into debian/tmp and splits the result into the packages.
#
# `cmake --install BUILD [--prefix /usr]` lays out:
#   bin/kaskom, bin/kaskom-sim                 (no Qt)
#   share/man/man1/kaskom.1, kaskom-sim.1      (when pandoc is found)
#   bin/kaskom-gui                             (when the window is built)
#   share/man/man1/kaskom-gui.1                (when the window is built and pandoc is found)
#   libexec/kaskom/kaskom-gui-start            the desktop entry's starter
#   share/applications/kaskom-gui.desktop      its Exec names the starter under the prefix
#                                              given at configure time
#   share/icons/hicolor/scalable/apps/kaskom.svg  the desktop entry's icon
#   lib/systemd/system/kaskom@.service, .timer the nightly run of a command file
#   lib/systemd/user/kaskom@.service, .timer   the same for one user
#                                              (KASKOM_SYSTEMD_*_UNIT_DIR move them; the
#                                              units name the program under the prefix)
#   lib/sysusers.d/kaskom.conf                 the system service's user kaskom
#   lib/tmpfiles.d/kaskom.conf                 its directory /var/lib/kaskom
#   share/doc/kaskom/systemd.md                the units explained
# Installing never builds: build the programs first.
include(GNUInstallDirs)

set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS kaskom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kaskom-sim)
    install(TARGETS kaskom-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# systemd units: a template service that runs the command file named by its instance, and
# a timer that starts it every night.
set(KASKOM_SYSTEMD_SYSTEM_UNIT_DIR lib/systemd/system
    CACHE STRING "Where the system units go (relative: below the prefix)")
set(KASKOM_SYSTEMD_USER_UNIT_DIR lib/systemd/user
    CACHE STRING "Where the user units go (relative: below the prefix)")
set(KASKOM_BIN ${CMAKE_INSTALL_FULL_BINDIR}/kaskom)
configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom@.service.in
               ${CMAKE_BINARY_DIR}/systemd/system/kaskom@.service @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom@.user.service.in
               ${CMAKE_BINARY_DIR}/systemd/user/kaskom@.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/systemd/system/kaskom@.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom@.timer
        DESTINATION ${KASKOM_SYSTEMD_SYSTEM_UNIT_DIR})
install(FILES ${CMAKE_BINARY_DIR}/systemd/user/kaskom@.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom@.timer
        DESTINATION ${KASKOM_SYSTEMD_USER_UNIT_DIR})
# The system service's user kaskom and its directory /var/lib/kaskom (systemd-sysusers and
# systemd-tmpfiles create them on installation), and the page that explains the units.
set(KASKOM_SYSUSERS_DIR lib/sysusers.d
    CACHE STRING "Where the sysusers.d file goes (relative: below the prefix)")
set(KASKOM_TMPFILES_DIR lib/tmpfiles.d
    CACHE STRING "Where the tmpfiles.d file goes (relative: below the prefix)")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom.sysusers
        DESTINATION ${KASKOM_SYSUSERS_DIR} RENAME kaskom.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/kaskom.tmpfiles
        DESTINATION ${KASKOM_TMPFILES_DIR} RENAME kaskom.conf)
install(FILES ${CMAKE_SOURCE_DIR}/docs/systemd.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages: Markdown in man/, turned into roff by pandoc.
set(KASKOM_MAN_SOURCES kaskom kaskom-sim)
if(TARGET kaskom-gui)
    list(APPEND KASKOM_MAN_SOURCES kaskom-gui)
endif()
find_program(KASKOM_PANDOC pandoc)
if(KASKOM_PANDOC)
    set(KASKOM_MAN_PAGES)
    foreach(page ${KASKOM_MAN_SOURCES})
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
    install(FILES ${KASKOM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "pandoc not found (Debian: pandoc): the manual pages are not built")
endif()

if(TARGET kaskom-gui)
    install(TARGETS kaskom-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/kaskom-gui-start
            DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kaskom)
    set(KASKOM_GUI_START ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kaskom/kaskom-gui-start)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/kaskom-gui.desktop.in
                   ${CMAKE_BINARY_DIR}/kaskom-gui.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/kaskom-gui.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/kaskom.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
