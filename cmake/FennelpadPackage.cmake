# The Debian package of the Linux program: `cpack -G DEB` in a build folder. It holds what
# `cmake --install` installs, under /usr; its Depends are what dpkg-shlibdeps (dpkg-dev) finds for the
# program's shared libraries, so they follow the Qt the program was built with.
set(FENNELPAD_PACKAGE_MAINTAINER "fennelpad developers <fennelpad@example.org>" CACHE STRING
    "The Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fennelpad)
set(CPACK_PACKAGE_VENDOR "fennelpad developers")
set(CPACK_PACKAGE_CONTACT "${FENNELPAD_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memo pad that keeps text with one click")
set(CPACK_PACKAGE_DESCRIPTION
    "fennelpad is a memo pad with a Japanese user interface that makes it easy to keep text you want to \
remember. Its quick-save button writes the memo into the folder HozonData under a name made of the current \
date and time, without asking for a name or a place.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${FENNELPAD_HOME_PAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Japanese button texts, a Japanese font for the fixed Japanese font names, and Qt on Wayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk, qt6-wayland")

# A source package made from a work tree leaves out the build folders and Git's own files.
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/" "/\\\\.cache/")

include(CPack)
