# The self-update: its checks as tables, and whole updates against a loopback
# feed of packages made by scripts/package.sh with the real minisign.
find_program(ZARN_MINISIGN minisign REQUIRED)
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# The signature, version and unpacking tables run with the other in-process
# tests (and under the sanitizers).
target_sources(zarn_tests PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/update/update_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/update/verify_tests.cpp)

# The whole updates need the desktop build's install tree.
if(NOT TARGET zarn)
  return()
endif()

# The same headless host reporting the next version: the release the feed offers.
add_executable(zarn_headless_next ${CMAKE_SOURCE_DIR}/src/headless/main.cpp
               ${CMAKE_SOURCE_DIR}/src/headless/line_host.cpp)
target_include_directories(zarn_headless_next BEFORE PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/update/next_version)
target_compile_options(zarn_headless_next PRIVATE ${ZARN_WARNINGS})
target_link_libraries(zarn_headless_next PRIVATE zarn_core)

add_executable(zarn_update_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/update/update_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/update/update_e2e_tests.cpp)
target_include_directories(zarn_update_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(zarn_update_tests PRIVATE ${ZARN_WARNINGS})
target_link_libraries(zarn_update_tests PRIVATE zarn_core PkgConfig::CPPHTTPLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(zarn_update_tests PRIVATE
  ZARN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  ZARN_BINARY_DIR="${CMAKE_BINARY_DIR}"
  ZARN_HEADLESS_BIN="$<TARGET_FILE:zarn-headless>"
  ZARN_NEXT_HEADLESS="$<TARGET_FILE:zarn_headless_next>")
# The packages are made from this build's install tree, the window included.
add_dependencies(zarn_update_tests zarn zarn-headless zarn_headless_next)
# One process for all of them: the packages are made once.
add_test(NAME update.end_to_end COMMAND zarn_update_tests)
set_tests_properties(update.end_to_end PROPERTIES ENVIRONMENT "TZ=UTC" LABELS slow TIMEOUT 300)

# The same in the real window: the installed program offers, installs and restarts.
if(COMMAND zarn_window_suite)
  zarn_window_suite(UpdateWindowTest test_update_window
    ENV "ZARN_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "ZARN_BUILD_DIR=${CMAKE_BINARY_DIR}"
        "ZARN_NEXT_HEADLESS=$<TARGET_FILE:zarn_headless_next>")
endif()
