# The Debian packages, made by CPack's DEB generator from the install rules (`make deb`, or
# `cpack -G DEB` in a build folder): morvane_<version>_<arch>.deb, and, where the KDE thumbnail
# plugin is built, morvane-kde_<version>_<arch>.deb. The plugin is a package of its own, as it
# links KDE's frameworks and Qt 5 (some 90 packages on Debian 12, and kio-extras some 500, that a
# GNOME or Xfce desktop need not have); it needs the thumbnailer, which the main package holds.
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
if(TARGET morvanethumbnail)
  install(FILES ${CMAKE_SOURCE_DIR}/app/install/copyright ${morvane_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/morvane-kde COMPONENT kde)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORVANE_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's description begins with its summary: CPack would put one summary
# (CPACK_PACKAGE_DESCRIPTION_SUMMARY) above every package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "icon extractor for Windows programs, DLLs and icon files
Morvane takes the icons out of Windows programs and DLLs (32-, 64- and
16-bit), icon files and cursor files, shows them fifty to a page on a board
of the colour you choose, and saves them as 32 x 32, 16-colour icon files:
every icon of a file under numbered names, or one icon under a name of your
choosing. Its interface is Japanese.
.
It also gives file managers (GNOME Files, Thunar and others that use the
thumbnailer files or tumbler) thumbnails of Windows programs and DLLs showing
their own icons: morvane-thumbnailer. KDE's Dolphin shows them through the
package morvane-kde.")
# The libraries come from dpkg-shlibdeps (Qt's libqt6gui6 carries the X11 platform plugin);
# the fonts that draw the window's design fonts and Qt's Japanese translation are loaded at run
# time, so they are named here, as is libpng, which the thumbnailer opens at run time for the PNG
# images that it does not read by itself (platform/imaging/png/png_library.cpp), and ISA-L, which
# `morvane` and the window program load when they first code an image (app/isal_on_demand.cpp).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(main_depends "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation2, qt6-translations-l10n, libpng16-16, libisal2")
# On a Wayland desktop Qt draws through Xwayland with the X11 plugin; its own Wayland plugin
# is only suggested, as it brings Qt Quick and a dozen packages with it.
set(main_suggests "qt6-wayland")
if(TARGET morvanethumbnail)
  # Two packages, one a component. Each package's fields are its component's own: CPack takes
  # a field that a component leaves unset from the package-wide one, which is left unset here.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_MORVANE_PACKAGE_NAME morvane)
  set(CPACK_DEBIAN_MORVANE_PACKAGE_DEPENDS "${main_depends}")
  set(CPACK_DEBIAN_MORVANE_PACKAGE_SUGGESTS "${main_suggests}")
  # The KDE plugin: the libraries it links (dpkg-shlibdeps: KIO and Qt 5), the thumbnailer of
  # this very build, and KIO's thumbnail worker, which loads the plugin (kio-extras).
  set(CPACK_DEBIAN_KDE_PACKAGE_NAME morvane-kde)
  set(CPACK_DEBIAN_KDE_PACKAGE_SECTION kde)
  set(CPACK_DEBIAN_KDE_PACKAGE_DEPENDS "morvane (= ${PROJECT_VERSION}), kio-extras")
  set(CPACK_DEBIAN_KDE_PACKAGE_ENHANCES "dolphin")
  set(CPACK_DEBIAN_KDE_DESCRIPTION "Windows program and icon thumbnails for KDE's Dolphin (Morvane)
A thumbnail plugin for KDE's file manager, Dolphin, and the other programs
that show previews through KIO: each Windows program and DLL (32-, 64- and
16-bit), icon file and cursor file shown with its own icon, drawn by
morvane-thumbnailer in a process of its own. Dolphin lists it in its
preview settings as Windows programs and icons (Morvane).")
else()
  # One package, made of every file (CPack ignores the components' fields then).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${main_depends}")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${main_suggests}")
endif()
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
