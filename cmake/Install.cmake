# Installation and the Debian package. `cmake --install` lays out the two programs, the desktop entry and the
# AppStream metadata (both named after the application id), the icon in the hicolor theme, the manual pages and the
# licence under GNUInstallDirs; `cpack -G DEB` packs the same tree as the package "vortixa" (scripts/package.sh).
# Builds without the desktop application install nothing.
if(NOT TARGET vortixa OR NOT TARGET vortixa-cli)
  return()
endif()
if(NOT VORTIXA_APP_ID)
  message(FATAL_ERROR "VORTIXA_APP_ID must be set before cmake/Install.cmake is included")
endif()

include(GNUInstallDirs)

set(VORTIXA_SUMMARY "Mouse-gesture command launcher for X11 and Wayland desktops")
set(VORTIXA_PACKAGE_CONTACT "The Vortixa developers <vortixa@example.org>" CACHE STRING
  "Maintainer of the Debian package and author of its changelog, as \"Name <address>\"")

set(vortixa_data ${PROJECT_SOURCE_DIR}/data)
set(vortixa_data_out ${PROJECT_BINARY_DIR}/data)

# The long description lives once, in data/description.txt (paragraphs wrapped for the package's control file);
# the AppStream metadata gets its paragraphs as <p> elements.
file(READ ${vortixa_data}/description.txt VORTIXA_DESCRIPTION)
string(STRIP "${VORTIXA_DESCRIPTION}" VORTIXA_DESCRIPTION)
set(escaped "${VORTIXA_DESCRIPTION}")
string(REPLACE "&" "&amp;" escaped "${escaped}")
string(REPLACE "<" "&lt;" escaped "${escaped}")
string(REPLACE ">" "&gt;" escaped "${escaped}")
string(REPLACE ";" "&#59;" escaped "${escaped}")  # a CMake list separator
string(REGEX REPLACE "\n\n+" ";" paragraphs "${escaped}")
set(VORTIXA_DESCRIPTION_XML "")
foreach(paragraph IN LISTS paragraphs)
  string(REPLACE "\n" " " paragraph "${paragraph}")
  string(APPEND VORTIXA_DESCRIPTION_XML "    <p>${paragraph}</p>\n")
endforeach()
string(STRIP "${VORTIXA_DESCRIPTION_XML}" VORTIXA_DESCRIPTION_XML)
set(VORTIXA_DESCRIPTION_XML "    ${VORTIXA_DESCRIPTION_XML}")

# The release notes name versions by hand; a new project version without its entry stops here, not in a package.
file(READ ${vortixa_data}/vortixa.metainfo.xml.in metainfo_text)
string(REGEX MATCH "<release version=\"([^\"]*)\"" unused "${metainfo_text}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/vortixa.metainfo.xml.in: the newest release is '${CMAKE_MATCH_1}', "
    "the project's version ${PROJECT_VERSION}")
endif()
file(STRINGS ${vortixa_data}/changelog changelog_head LIMIT_COUNT 1)
string(REGEX MATCH "^vortixa \\(([^)]*)\\)" unused "${changelog_head}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "data/changelog: the newest entry is '${CMAKE_MATCH_1}', "
    "the project's version ${PROJECT_VERSION}")
endif()

configure_file(${vortixa_data}/vortixa.desktop.in ${vortixa_data_out}/${VORTIXA_APP_ID}.desktop @ONLY)
configure_file(${vortixa_data}/vortixa.metainfo.xml.in ${vortixa_data_out}/${VORTIXA_APP_ID}.metainfo.xml @ONLY)
configure_file(${vortixa_data}/changelog ${vortixa_data_out}/changelog @ONLY)

# The copyright file names the works of others that the embedded pages carry, with their licence texts.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VORTIXA_LICENSE_TEXT)
set(icon_font_license ${PROJECT_SOURCE_DIR}/pages/node_modules/remixicon/License)
if(EXISTS ${icon_font_license})
  file(READ ${icon_font_license} VORTIXA_ICON_FONT_LICENSE_TEXT)
else()
  message(WARNING "${icon_font_license} is missing: run `npm --prefix pages ci` before configuring, "
    "otherwise the installed copyright file lacks the icon font's licence")
  set(VORTIXA_ICON_FONT_LICENSE_TEXT "(not found at build time)\n")
endif()
configure_file(${vortixa_data}/copyright.in ${vortixa_data_out}/copyright @ONLY)

# Compressed as Debian wants them (-n: no name or time stamp, so the bytes are the same on every build).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_files)
foreach(page vortixa vortixa-cli)
  configure_file(${vortixa_data}/man/${page}.1.in ${vortixa_data_out}/man/${page}.1 @ONLY)
endforeach()
foreach(file man/vortixa.1 man/vortixa-cli.1 changelog)
  add_custom_command(
    OUTPUT ${vortixa_data_out}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${vortixa_data_out}/${file}
    DEPENDS ${vortixa_data_out}/${file}
    VERBATIM)
  list(APPEND compressed_files ${vortixa_data_out}/${file}.gz)
endforeach()

# The icon: drawn once as SVG, rendered to the bitmap sizes menus and docks look for.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the application icon: install it (Debian package librsvg2-bin)")
endif()
set(VORTIXA_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_files)
foreach(size IN LISTS VORTIXA_ICON_SIZES)
  set(png ${vortixa_data_out}/icons/${size}x${size}/${VORTIXA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vortixa_data_out}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${vortixa_data}/icons/vortixa.svg
    DEPENDS ${vortixa_data}/icons/vortixa.svg
    VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vortixa_install_data ALL DEPENDS ${icon_files} ${compressed_files})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS vortixa vortixa-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vortixa_data_out}/${VORTIXA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vortixa_data}/icons/vortixa.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${VORTIXA_APP_ID}.svg)
install(FILES ${vortixa_data_out}/${VORTIXA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${vortixa_data_out}/man/vortixa.1.gz ${vortixa_data_out}/man/vortixa-cli.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The seat's user may write /dev/uinput (the Wayland input path); udev's own folder, not the multiarch library one.
install(FILES ${vortixa_data}/udev/70-vortixa-uinput.rules DESTINATION lib/udev/rules.d)
# The GNOME Shell extension that tells Vortixa the focused window and the one under the pointer on GNOME: a script
# for GNOME Shell 42 to 44 and an ES module for 45 and later, each listing only its own versions.
foreach(uuid window-reports@vortixa.app window-reports-45@vortixa.app)
  install(FILES ${vortixa_data}/gnome-shell/${uuid}/metadata.json ${vortixa_data}/gnome-shell/${uuid}/extension.js
    DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions/${uuid})
endforeach()
# Debian's place and names (the package is native, so its changelog is changelog.gz); fine anywhere else too.
install(FILES ${vortixa_data_out}/copyright ${vortixa_data_out}/changelog.gz ${vortixa_data}/debian/README.Debian
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vortixa)

if(VORTIXA_TESTS)
  add_test(NAME install COMMAND ${PROJECT_SOURCE_DIR}/tests/install/check_install.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install PROPERTIES LABELS install TIMEOUT 300)
endif()

# The Debian package: what `cmake --install` lays out, under /usr, stripped as dh_strip would, with the library
# dependencies that dpkg-shlibdeps reads from the binaries. Its one maintainer script, the postinst, applies the
# udev rule at once and tells the installing user how to join the input group; it never touches ~/.config/Vortixa.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortixa)
set(CPACK_PACKAGE_VENDOR "The Vortixa developers")
set(CPACK_PACKAGE_CONTACT "${VORTIXA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${VORTIXA_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${VORTIXA_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_VORTIXA_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackagedPrograms.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${vortixa_data}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
