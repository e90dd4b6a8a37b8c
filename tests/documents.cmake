# Helpers shared by the document-reading tests.
target_sources(zarn_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/documents/document_test_support.cpp)
pkg_check_modules(LIBZIP_TESTS REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(zarn_tests PRIVATE PkgConfig::LIBZIP_TESTS)
pkg_check_modules(ZLIB_TESTS REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(zarn_tests PRIVATE PkgConfig::ZLIB_TESTS)

# The front end's program workbook through the real writer, read back by the host and by openpyxl.
add_test(NAME documents.program_workbook
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/documents/program_workbook_readback.py
                 $<TARGET_FILE:zarn-headless> ${CMAKE_SOURCE_DIR}/tests/fixtures/program_workbook.json)
set_tests_properties(documents.program_workbook PROPERTIES TIMEOUT 120 ENVIRONMENT "TZ=UTC")
