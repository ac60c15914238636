# The Debian package, made by `cpack -G DEB` in a build folder (scripts/package).
# It holds the installed layout under /usr, the settings file in /etc/pgpkw
# as a conffile, and Debian's own files (copyright, changelog, the lintian
# override) from cmake/debian/. dpkg-shlibdeps finds the libraries that the
# programs need; GnuPG, which kwpgp runs, is named here.
set(debian_files ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_PACKAGE_NAME pgpkw)
set(CPACK_PACKAGE_VENDOR "PGPKW")
set(CPACK_PACKAGE_CONTACT "PGPKW maintainers <maintainers@users.noreply.c-seed-2d0d7822.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PGP 2 command line for mail: encrypt, sign, decrypt, verify, take keys")
set(CPACK_PACKAGE_DESCRIPTION "PGPKW lets a mail client encrypt, sign, decrypt and verify mail, and take
public keys out of messages, with the PGP 2 command line. kwhost runs its
operations from the command line and as a filter in a terminal mail
client's PGP commands; kwpgp, its PGP, works over GnuPG. The settings for
neomutt and mutt are in /usr/share/doc/pgpkw/examples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package is what runs: the component Runtime alone. The headers and
# pgpkw.pc (Development, cmake/Development.cmake) are for building a host,
# which Debian gives a -dev package of its own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Runtime;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnupg")
# kwpgp loads ICU's spoof checker when a user ID needs it (pgp/CMakeLists.txt).
string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${PGPKW_ICU_PACKAGE}")
# pgpgpg is the other PGP that PGPKW-pgpgpg.INI names; the default is kwpgp.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pgpgpg, neomutt | mutt")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libwin16.so is the package's own, in the library's folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PGPKW_BIN_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_files}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The changelog's newest entry is this version's.
file(STRINGS ${debian_files}/changelog changelog_top LIMIT_COUNT 1)
set(package_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(NOT changelog_top MATCHES "^pgpkw \\(${package_version}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${changelog_top}\", not with version ${package_version}")
endif()
# Compressed as Debian's policy asks; -n keeps the bytes the same from build
# to build.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9 -n -c \"$0\" >\"$1\"" ${debian_files}/changelog ${changelog_gz}
  DEPENDS ${debian_files}/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${debian_files}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${debian_files}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME pgpkw)
include(CPack)
