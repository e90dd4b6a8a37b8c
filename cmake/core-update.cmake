# The self-update: libsodium checks the package signature, libarchive unpacks it.
pkg_check_modules(LIBSODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
file(GLOB update_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/update/*.cpp)
target_sources(zarn_core PRIVATE ${update_sources})
target_link_libraries(zarn_core PUBLIC PkgConfig::LIBSODIUM PkgConfig::LIBARCHIVE)

# Where the updater looks for releases and the key their packages are signed
# with; both empty (the default) leave the updater off.
set(ZARN_UPDATE_ENDPOINT "" CACHE STRING "Address of the release feed (https)")
set(ZARN_UPDATE_PUBKEY "" CACHE STRING "Base64 text of the minisign public key file of releases")
if(ZARN_UPDATE_ENDPOINT AND NOT ZARN_UPDATE_ENDPOINT MATCHES "^https://[^ \"\\\\]+$")
  message(FATAL_ERROR "ZARN_UPDATE_ENDPOINT must be an https:// address")
endif()
if(NOT ZARN_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/=]*$")
  message(FATAL_ERROR "ZARN_UPDATE_PUBKEY must be base64 text")
endif()

# The installed tree holds the headless host beside the window.
install(PROGRAMS $<TARGET_FILE:zarn-headless> DESTINATION bin)
