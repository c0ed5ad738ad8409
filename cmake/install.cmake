# Installing the player as a desktop application (`cmake --install <build> [--prefix <folder>]`).
#
# The program finds its languages, button images and icons beside its own executable, so those
# stay together in one private folder; `bin/nuvra-media-player` is a link to it (the program
# resolves the link and still looks beside the real file). The desktop entry, the AppStream
# metainfo and the hicolor icons go where desktops look for them.
include(GNUInstallDirs)

if(WIN32)
    install(TARGETS nuvra-media-player RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY languages images DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES icon.ico icon.png DESTINATION ${CMAKE_INSTALL_BINDIR})
    return()
endif()

set(NUVRA_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/nuvra-media-player)

install(TARGETS nuvra-media-player RUNTIME DESTINATION ${NUVRA_INSTALL_APPDIR})
install(DIRECTORY languages images DESTINATION ${NUVRA_INSTALL_APPDIR})
install(FILES icon.ico icon.png DESTINATION ${NUVRA_INSTALL_APPDIR})

# The link is relative, so the installed tree can be moved or packaged (DESTDIR) as a whole. The
# prefix is read at install time: `--prefix` overrides the configured one.
install(CODE "
    set(prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(link \"\${prefix}/${CMAKE_INSTALL_BINDIR}/nuvra-media-player\")
    file(RELATIVE_PATH target \"\${prefix}/${CMAKE_INSTALL_BINDIR}\"
         \"\${prefix}/${NUVRA_INSTALL_APPDIR}/nuvra-media-player\")
    message(STATUS \"Installing: \${link} -> \${target}\")
    file(MAKE_DIRECTORY \"\${prefix}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
")

install(FILES data/org.nuvra.MediaPlayer.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The metainfo carries the project's version and release date.
configure_file(data/org.nuvra.MediaPlayer.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/data/org.nuvra.MediaPlayer.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/org.nuvra.MediaPlayer.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES art/app-icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.nuvra.MediaPlayer.svg)
# The PNG sizes, rendered from the same drawing by art/render.sh.
install(DIRECTORY data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
