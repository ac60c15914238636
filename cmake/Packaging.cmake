# The Debian package, made by `cpack -G DEB` in a build folder (scripts/package).
# It holds the installed layout under /usr; dpkg-shlibdeps finds the
# libraries that the programs need, and pgp (pgpgpg) and GnuPG, which they
# run, are named here.
set(CPACK_PACKAGE_NAME pgpkw)
set(CPACK_PACKAGE_VENDOR "PGPKW")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PGP 2 command line for mail: encrypt, sign, decrypt, verify, take keys")
set(CPACK_PACKAGE_DESCRIPTION "PGPKW lets a mail client encrypt, sign, decrypt and verify mail, and take
public keys out of messages, with the PGP 2 command line (pgpgpg over
GnuPG). kwhost runs its operations from the command line and as a filter in
a terminal mail client's PGP commands.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "PGPKW developers <pgpkw@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pgpgpg, gnupg")
# kwpgp loads ICU's spoof checker when a user ID needs it (pgp/CMakeLists.txt).
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${PGPKW_ICU_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libwin16.so is the package's own, in the library's folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PGPKW_BIN_DIR})
include(CPack)
