# The chat against the real agent tool and the loopback model stand-in.
add_test(NAME quenby.real_session COMMAND zarn_tests --gtest_filter=RealQuenbySession.*)
set_tests_properties(quenby.real_session PROPERTIES
  FIXTURES_REQUIRED agent_tools LABELS slow TIMEOUT 240
  ENVIRONMENT "TZ=UTC;ZDX_TEST_HOLD_SCHEDULER=1;ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin")
