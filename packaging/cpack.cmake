# The Debian package, made by `cpack -G DEB` in the build folder from the install rules: the
# files go under /usr, the programs stripped; dpkg-shlibdeps works out the libraries' packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vekador)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(VEKADOR_PACKAGE_MAINTAINER "Vekador developers <vekador@users.noreply.invalid>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEKADOR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vekador_2.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its display plugins at run time, where dpkg-shlibdeps cannot see them: without
# qt6-qpa-plugins the window cannot open on X11 or Wayland. xdg-utils opens the help page and
# the log.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "mirror the folder structure of chosen folders, without copying files")
# The long description: CPack indents its lines and writes an empty line as " .".
set(CPACK_PACKAGE_DESCRIPTION
    "Vekador keeps a copy of the folder structure of chosen source folders at a
destination, without copying a single file. A project names a destination
drive and a list of source folders; running it re-creates every source folder
below the destination and removes destination folders that no longer exist
in the source. Removed folders that hold files go to the desktop trash.

The package holds the window program Vekador, with file-manager actions that
copy the folder tree of one folder into another, and vekrun, which runs
projects without a window for scheduled runs.")
include(CPack)
