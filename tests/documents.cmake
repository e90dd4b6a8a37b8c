# Helpers shared by the document-reading tests.
target_sources(zarn_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/documents/document_test_support.cpp)
pkg_check_modules(LIBZIP_TESTS REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(zarn_tests PRIVATE PkgConfig::LIBZIP_TESTS)
pkg_check_modules(ZLIB_TESTS REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(zarn_tests PRIVATE PkgConfig::ZLIB_TESTS)
