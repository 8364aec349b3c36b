# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package.sh): what `cmake --install` puts under /usr, its dependencies
# found by dpkg-shlibdeps from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrick)
set(CPACK_PACKAGE_VENDOR Morvex)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Morvex <tavrick@morvex.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://morvex.org/tavrick")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins or run as programs, so no library link names them: Qt's SQLite driver holds the
# working database, and xdg-open shows the help documents.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "filter, inspect and export collections of social-media posts")
# The summary is the Description line; this text follows it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavrick loads record files (JSON Lines, JSON, BSON, CSV, TSV, Excel workbooks
or a saved working database) into one SQLite working database, filters them
through a chain of filter panels, and exports data files, time series,
networks and map points.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
