# The Debian binary package, made by CPack (tools/make-deb.sh builds it in Release).
set(LW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/lanternwick)
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/copyright DESTINATION ${LW_DOC_DIR})
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${LW_DOC_DIR})
# The lintian tags the package keeps on purpose, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/data/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lanternwick)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanternwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR OSPREYWORK)
set(CPACK_PACKAGE_CONTACT "OSPREYWORK <lanternwick@ospreywork.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hide a text in the comment of a JPEG picture")
# One paragraph, wrapped as Debian control files want it.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lanternwick hides a text of up to 30 000 characters in the comment segment\n"
  "of a JPEG picture and shows it again. The text is compressed (LZH) and\n"
  "encrypted (Blowfish) with a password, or with an elliptic-curve key for a\n"
  "chosen recipient; the image data is never touched. The package holds the\n"
  "desktop program lanternwick and the terminal program lanternwick-cli, which\n"
  "share the same key files. Anyone can see that a picture's comment carries\n"
  "something, and a password protects a message only when it is long.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://ospreywork.example.org/lanternwick/)
# Dependencies come from the shared libraries the programs link (dpkg-shlibdeps, dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# bash-completion loads the completion the package installs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
