# The Debian package of Inscribo, built by `cpack -G DEB` in a build tree
# (scripts/package does it in its own Release tree installed below /usr).
# Its dependencies are the distribution's own packages: the shared
# libraries the programs link (found by dpkg-shlibdeps), the Qt platform
# plugins the window needs to open at all, and the Korean font the dialogs
# fall back to (see src/ui/qt/qt_font.cc).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inscribo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "program 8-bit microcontrollers through the Pavlix programmer box")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Load an Intel HEX or .DM image, pick one of 71 chip models, and blank-check,
erase, write, verify, read and lock the chip, or run the Auto production
sequence, through the Pavlix programmer box (a USB virtual serial port).
.
The package holds the desktop window (inscribo), a command line for
production scripts (inscribo-cli) and a simulated box (pavlix-sim) that runs
the whole tool without hardware.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Inscribo developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
if(INSCRIBO_WITH_QT)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-nanum")
  # Native file dialogs on GTK desktops.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme")
endif()
include(CPack)
