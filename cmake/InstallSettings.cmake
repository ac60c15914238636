# Installs PGPKW.INI as the user's settings file: in the prefix's settings
# folder (GNUInstallDirs' SYSCONFDIR: /etc/pgpkw for the prefix /usr,
# PREFIX/etc/pgpkw for any other), where the package manager keeps a change
# across upgrades, with a link to it in the library's folder, where the
# library reads it beside itself. The file names kwpgp where this install
# puts it, which only the install knows (cmake --install --prefix, or the
# package's /usr).
# In: PGPKW_SETTINGS_TEMPLATE, PGPKW_INSTALL_LIBRARY_FOLDER,
# PGPKW_INSTALL_SYSCONFDIR.
set(library_folder "${CMAKE_INSTALL_PREFIX}/${PGPKW_INSTALL_LIBRARY_FOLDER}")
if(IS_ABSOLUTE "${PGPKW_INSTALL_SYSCONFDIR}")
  set(settings_folder "${PGPKW_INSTALL_SYSCONFDIR}/pgpkw")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(settings_folder "/${PGPKW_INSTALL_SYSCONFDIR}/pgpkw")
else()
  set(settings_folder "${CMAKE_INSTALL_PREFIX}/${PGPKW_INSTALL_SYSCONFDIR}/pgpkw")
endif()
string(FIND "${settings_folder}" "${CMAKE_INSTALL_PREFIX}/" settings_in_prefix)
if(settings_in_prefix EQUAL 0)
  # Debian's rule for links: within one top-level folder relative, so that
  # the prefix can move, ...
  file(RELATIVE_PATH link_target "${library_folder}" "${settings_folder}/PGPKW.INI")
else()
  # ... across top-level folders absolute.
  set(link_target "${settings_folder}/PGPKW.INI")
endif()

set(settings_file "$ENV{DESTDIR}${settings_folder}/PGPKW.INI")
set(link "$ENV{DESTDIR}${library_folder}/PGPKW.INI")
set(PGPKW_PGPEXE "${library_folder}/kwpgp")
message(STATUS "Installing: ${settings_file}")
configure_file("${PGPKW_SETTINGS_TEMPLATE}" "${settings_file}" @ONLY)
message(STATUS "Installing: ${link} -> ${link_target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${library_folder}")
file(CREATE_LINK "${link_target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${settings_file}" "${link}")
