# The keyring against a real gnome-keyring in a private D-Bus session; the
# locked case gets a session of its own.
add_test(NAME keyring.live
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/with-keyring.sh
                 $<TARGET_FILE:zarn_tests> --gtest_filter=KeyringLive.*)
add_test(NAME keyring.locked
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/platform/with-keyring.sh
                 $<TARGET_FILE:zarn_tests> --gtest_filter=KeyringLocked.*)
# No bus at all: an address nobody listens on, and nothing to autolaunch one.
add_test(NAME keyring.no_bus COMMAND zarn_tests --gtest_filter=KeyringNoBus.*)
set_tests_properties(keyring.no_bus PROPERTIES ENVIRONMENT
  "ZDX_TEST_KEYRING=no-bus;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zarn-bus;DISPLAY=")
set_tests_properties(keyring.live keyring.locked keyring.no_bus PROPERTIES
  LABELS slow TIMEOUT 120 ENVIRONMENT_MODIFICATION "TZ=set:UTC;ZDX_TEST_HOLD_SCHEDULER=set:0")

# The GIO opener runs in a process of its own (GIO reads the desktop files once).
add_executable(zarn_opener_probe ${CMAKE_CURRENT_SOURCE_DIR}/platform/opener_probe.cpp)
target_compile_options(zarn_opener_probe PRIVATE ${ZARN_WARNINGS})
target_link_libraries(zarn_opener_probe PRIVATE zarn_core)
add_dependencies(zarn_tests zarn_opener_probe)
target_compile_definitions(zarn_tests PRIVATE
  ZARN_OPENER_PROBE_BIN="$<TARGET_FILE:zarn_opener_probe>")
add_test(NAME opener.file_manager
         COMMAND dbus-run-session -- $<TARGET_FILE:zarn_tests> --gtest_filter=GioOpenerBus.*)
set_tests_properties(opener.file_manager PROPERTIES LABELS slow TIMEOUT 120
  ENVIRONMENT "ZDX_TEST_SESSION_BUS=1;TZ=UTC;DISPLAY=;ZDX_TEST_HOLD_SCHEDULER=0")
