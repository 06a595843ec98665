# The Debian package, made by CPack's DEB generator from the install rules (`make deb`, or
# `cpack -G DEB` in a build folder): morvane_<version>_<arch>.deb.
include(GNUInstallDirs)

set(MORVANE_DEB_MAINTAINER "Morvane maintainers <maintainers@morvane.invalid>" CACHE STRING
  "The Maintainer field of the Debian package")

# The package's documents: the copyright file and the changelog, compressed as Debian keeps them.
set(morvane_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/morvane)
set(morvane_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${morvane_changelog}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/app/install/changelog > ${morvane_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/app/install/changelog)
add_custom_target(package_documents ALL DEPENDS ${morvane_changelog})
install(FILES ${CMAKE_SOURCE_DIR}/app/install/copyright ${morvane_changelog} DESTINATION ${morvane_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "icon extractor for Windows programs, DLLs and icon files")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this text as the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Morvane takes the icons out of Windows programs and DLLs (32-, 64- and
16-bit), icon files and cursor files, shows them fifty to a page on a board
of the colour you choose, and saves them as 32 x 32, 16-colour icon files:
every icon of a file under numbered names, or one icon under a name of your
choosing. Its interface is Japanese.
.
It also gives file managers (GNOME Files, Thunar and others that use the
thumbnailer files or tumbler) thumbnails of Windows programs and DLLs showing
their own icons: morvane-thumbnailer.")
# The libraries come from dpkg-shlibdeps (Qt's libqt6gui6 carries the X11 platform plugin);
# the fonts that draw the window's design fonts and Qt's Japanese translation are loaded at run
# time, so they are named here, as is libpng, which the thumbnailer opens at run time for the PNG
# images that it does not read by itself (platform/imaging/png/png_library.cpp), and ISA-L, which
# `morvane` and the window program load when they first code an image (app/isal_on_demand.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation2, qt6-translations-l10n, libpng16-16, libisal2")
# On a Wayland desktop Qt draws through Xwayland with the X11 plugin; its own Wayland plugin
# is only suggested, as it brings Qt Quick and a dozen packages with it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
