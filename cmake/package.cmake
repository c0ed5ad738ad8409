# The Debian package (`cpack -G DEB` in a build folder, or scripts/check-package.sh, which also
# installs and runs it in a fresh Debian root). It holds what `cmake --install` puts under /usr,
# plus the copyright file and changelog every Debian package carries.
if(WIN32 OR APPLE)
    return()
endif()

set(NUVRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nuvra-media-player)
install(FILES packaging/debian/copyright DESTINATION ${NUVRA_DOC_DIR})
# The changelog (of a native package: the version has no Debian revision), dated with the
# release and compressed the way Debian wants it (no name or time stamp in the gzip header).
execute_process(COMMAND date -u -R -d ${NUVRA_RELEASE_DATE}
                OUTPUT_VARIABLE NUVRA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${NUVRA_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nuvra-media-player)
set(CPACK_PACKAGE_VENDOR "Nuvra Team")
set(CPACK_PACKAGE_CONTACT "Nuvra Team <team@nuvra.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio and video player with subtitles and playlists")
# The long description, in lines short enough for package managers.
set(CPACK_PACKAGE_DESCRIPTION
    "Nuvra Media Player plays audio and video files in one compact window: the\n"
    "video on top and a control bar below with a seek bar, previous, play and\n"
    "pause, next, stop and repeat, the volume, eight playback speeds and\n"
    "fullscreen. It shows SRT, WebVTT and TTML subtitles found beside the video,\n"
    "makes a playlist of the open file's folder, resumes each file where it was\n"
    "left and speaks fourteen interface languages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://nuvra.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The libraries the program links come from dpkg-shlibdeps; the media engine's plugins are loaded
# at run time, so they are named here: the Qt platform plugins (xcb is in libqt6gui6, Wayland and
# the others in qt6-qpa-plugins), the GStreamer elements for the common formats and sound, and
# Qt's own translations (the standard buttons and the file dialog in the interface language).
# libass (styled subtitles) and libavcodec (image subtitles) are linked, and named as well so that
# no build without them is packaged.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, "
    "gstreamer1.0-libav, gstreamer1.0-pulseaudio | gstreamer1.0-alsa, qt6-translations-l10n, "
    "libass9, libavcodec59")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# The interface texts of Chinese, Japanese, Korean and Hindi need these fonts; Latin, Cyrillic
# and Arabic are in DejaVu.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-dejavu-core, fonts-wqy-microhei, fonts-lohit-deva")
include(CPack)
