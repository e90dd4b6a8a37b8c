# Keyring (Secret Service), xlsx writer and GIO for the opener.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0 gio-unix-2.0)
target_link_libraries(zarn_core PUBLIC PkgConfig::LIBSECRET PkgConfig::XLSXWRITER PkgConfig::GIO)

# The device-owner check asks polkit about the action in this file. polkitd reads
# actions only from /usr/share/polkit-1/actions, so a package built with the
# prefix /usr ships it there; without it the check counts as unavailable.
include(GNUInstallDirs)
install(FILES ${CMAKE_SOURCE_DIR}/app-config/polkit/app.zarn.Zarn.policy
        DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
