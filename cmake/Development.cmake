# What a host builds against, installed as the component Development: the
# library's public headers (include/pgpkw), the Windows layer's headers that
# they and a host use (include/win16), and pgpkw.pc, which names them and
# the layer to link. A host loads libpgpkw.so at run time through the
# layer's LoadLibrary and never links it; pkg-config's variable
# `libraryfolder` names the folder that holds it.
install(FILES
          ${PROJECT_SOURCE_DIR}/library/include/pgpkw/exports.h
          ${PROJECT_SOURCE_DIR}/library/include/pgpkw/keydialog.h
          ${PROJECT_SOURCE_DIR}/library/include/pgpkw/reportdialog.h
          ${PROJECT_SOURCE_DIR}/library/include/pgpkw/settings.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pgpkw COMPONENT Development)
install(FILES
          ${PROJECT_SOURCE_DIR}/platform/win16/include/win16/windows.h
          ${PROJECT_SOURCE_DIR}/platform/win16/include/win16/ui.h
          ${PROJECT_SOURCE_DIR}/platform/win16/include/win16/quit.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/win16 COMPONENT Development)

# pgpkw.pc finds the prefix from its own place, so that the prefix can move
# as the programs' relative run paths let it.
set(pkgconfig_folder ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PGPKW_PC_PREFIX_FROM_PCFILEDIR /prefix/${pkgconfig_folder} /prefix)
string(REGEX REPLACE "/$" "" PGPKW_PC_PREFIX_FROM_PCFILEDIR "${PGPKW_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pgpkw.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pgpkw.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pgpkw.pc DESTINATION ${pkgconfig_folder} COMPONENT Development)
