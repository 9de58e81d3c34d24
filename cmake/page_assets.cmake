# Packs the built page bundle (pages/dist, made by `npm --prefix pages run build`) into the executable as a
# GResource whose files are stored zlib-compressed; the page scheme serves them by path. The file list is read
# at configure time and re-read whenever the bundle's file names change (hashed names do on every page change).
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(VORTIXA_PAGES_DIST ${PROJECT_SOURCE_DIR}/pages/dist)
file(GLOB_RECURSE vortixa_page_files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${VORTIXA_PAGES_DIST}
  ${VORTIXA_PAGES_DIST}/*)
list(SORT vortixa_page_files)
if(NOT "index.html" IN_LIST vortixa_page_files)
  message(WARNING "pages/dist/index.html is missing: run `npm --prefix pages run build` before configuring, "
    "otherwise the windows of vortixa show an error page")
endif()

set(vortixa_pages_xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/pages\">\n")
set(vortixa_page_dependencies)
foreach(page_file IN LISTS vortixa_page_files)
  set(escaped ${page_file})
  string(REPLACE "&" "&amp;" escaped "${escaped}")
  string(REPLACE "<" "&lt;" escaped "${escaped}")
  string(REPLACE ">" "&gt;" escaped "${escaped}")
  string(APPEND vortixa_pages_xml "    <file compressed=\"true\">${escaped}</file>\n")
  list(APPEND vortixa_page_dependencies ${VORTIXA_PAGES_DIST}/${page_file})
endforeach()
string(APPEND vortixa_pages_xml "  </gresource>\n</gresources>\n")
# CONFIGURE rewrites the file only when its content changes, so an unchanged bundle list rebuilds nothing.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vortixa_pages.gresource.xml CONTENT "${vortixa_pages_xml}" @ONLY)

set(VORTIXA_PAGES_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/vortixa_pages_resource.c)
file(MAKE_DIRECTORY ${VORTIXA_PAGES_DIST})
add_custom_command(
  OUTPUT ${VORTIXA_PAGES_SOURCE}
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${VORTIXA_PAGES_DIST} --generate-source --manual-register
    --c-name=vortixa_pages --target=${VORTIXA_PAGES_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/vortixa_pages.gresource.xml
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/vortixa_pages.gresource.xml ${vortixa_page_dependencies}
  COMMENT "Embedding the page bundle"
  VERBATIM)
