# Document reading: zip archives from memory and streamed XML.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
target_link_libraries(zarn_core PUBLIC PkgConfig::LIBZIP PkgConfig::EXPAT)
