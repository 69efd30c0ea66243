# The Debian package: `cpack -G DEB` in the build folder writes zumbrel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zumbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Zumbrel developers")
set(CPACK_PACKAGE_CONTACT "The Zumbrel developers <developers@zumbrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound toy of bouncing balls that play notes")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from the binaries; Qt's SVG plugins draw the window's icon and
# are loaded at run time, so no binary names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Any General MIDI SoundFont installs /usr/share/sounds/sf2/default-GM.sf2, which the
# synthesiser plays; without one the toy runs silently.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | sf2-soundfont-gm")
# The long description; the summary above becomes its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Three coloured voice balls and a white conductor ball travel across a black
playfield and bounce off its edges, off each other and off the blocks the user
draws. Every bounce of a voice ball plays a note or a chord whose pitch follows
the ball's height, moved onto the chosen scale; the conductor's bounces change
the offset, the key or the scale.
.
The package holds the window program, zumbrel, and zumbrel-script, which runs
the toy from a script and records what it plays as MIDI or WAV files.")

include(CPack)
