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
  LABELS slow TIMEOUT 120 ENVIRONMENT_MODIFICATION "TZ=set:UTC")
