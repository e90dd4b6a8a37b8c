# The loopback stand-ins of the outside services, used by the publishing and
# voice tests (cpp-httplib, Debian's libcpp-httplib-dev).
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_sources(zarn_tests PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/services/fake_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/services/platform_doubles.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fakes/services/service_fixture.cpp)
target_link_libraries(zarn_tests PRIVATE PkgConfig::CPPHTTPLIB)
target_compile_definitions(zarn_tests PRIVATE
  ZARN_SERVICE_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fakes/services")
