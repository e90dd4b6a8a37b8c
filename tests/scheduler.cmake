# Slot rules across a daylight-saving change, in a zone that has one.
add_test(NAME scheduler.madrid COMMAND zarn_tests --gtest_filter=MadridClockChange.*)
set_tests_properties(scheduler.madrid PROPERTIES ENVIRONMENT "TZ=Europe/Madrid;ZDX_TEST_HOLD_SCHEDULER=1")
