# The desktop window's tests: its rules without a display, its start-up
# failures, and the real window under Xvfb driven through WebKitWebDriver.
if(NOT TARGET zarn)
  return()
endif()

add_executable(zarn_shell_tests ${CMAKE_CURRENT_SOURCE_DIR}/shell/shell_logic_tests.cpp)
target_compile_options(zarn_shell_tests PRIVATE ${ZARN_WARNINGS})
target_link_libraries(zarn_shell_tests PRIVATE zarn_shell_logic GTest::gtest GTest::gtest_main)
gtest_discover_tests(zarn_shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TZ=UTC")

add_executable(fake_notification_server ${CMAKE_CURRENT_SOURCE_DIR}/shell/fake_notification_server.cpp)
target_compile_options(fake_notification_server PRIVATE ${ZARN_WARNINGS})
target_link_libraries(fake_notification_server PRIVATE zarn_core)

find_program(ZARN_PYTHON3 python3 REQUIRED)
find_program(ZARN_XVFB_RUN xvfb-run REQUIRED)
find_program(ZARN_DBUS_RUN_SESSION dbus-run-session REQUIRED)
find_program(ZARN_WEBKIT_WEBDRIVER WebKitWebDriver REQUIRED)
get_property(web_bundle GLOBAL PROPERTY ZARN_WEB_BUNDLE)
set(shell_test_env
  "ZARN_BIN=$<TARGET_FILE:zarn>"
  "ZARN_WEBDRIVER=${ZARN_WEBKIT_WEBDRIVER}"
  "ZARN_FAKE_NOTIFY=$<TARGET_FILE:fake_notification_server>"
  "ZARN_ARTIFACTS=${CMAKE_SOURCE_DIR}/artifacts"
  "ZARN_WEB_BUNDLE=${web_bundle}"
  "PYTHONDONTWRITEBYTECODE=1")

add_test(NAME shell.startup
  COMMAND ${ZARN_PYTHON3} -m unittest -v test_startup
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.startup PROPERTIES ENVIRONMENT "${shell_test_env}" TIMEOUT 120)

foreach(suite IN ITEMS WindowTest StorageTest RestartTest CalendarWindowTest)
  add_test(NAME shell.window.${suite}
    COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
            ${ZARN_PYTHON3} -m unittest -v test_window.${suite}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
  set_tests_properties(shell.window.${suite} PROPERTIES ENVIRONMENT "${shell_test_env}"
                       LABELS gui TIMEOUT 300)
endforeach()

add_test(NAME shell.window.QueueWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_queue_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.QueueWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}" LABELS gui TIMEOUT 300)
# Setup from an empty workspace; the real agent tool reports the account signed out.
add_test(NAME shell.window.SetupWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_setup_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.SetupWindowTest PROPERTIES
  ENVIRONMENT "${shell_test_env};ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin"
  FIXTURES_REQUIRED agent_tools LABELS gui TIMEOUT 300)
add_test(NAME shell.window.PlanWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_plan_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.PlanWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}" LABELS gui TIMEOUT 300)
add_test(NAME shell.window.NotesWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_notes_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.NotesWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}"
                     LABELS gui TIMEOUT 300)

add_test(NAME shell.window.FlowWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_flow_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.FlowWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}" LABELS gui TIMEOUT 300)

add_test(NAME shell.window.AgentsWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_agents_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.AgentsWindowTest PROPERTIES
  ENVIRONMENT "${shell_test_env};ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin"
  FIXTURES_REQUIRED agent_tools LABELS "gui;slow" TIMEOUT 400)
foreach(suite IN ITEMS LockWindowTest NoticesWindowTest)
  add_test(NAME shell.window.${suite}
    COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
            ${ZARN_PYTHON3} -m unittest -v test_lock_window.${suite}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
  set_tests_properties(shell.window.${suite} PROPERTIES ENVIRONMENT "${shell_test_env}" LABELS gui TIMEOUT 300)
endforeach()
add_test(NAME shell.window.ReloadWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_reload_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.ReloadWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}" LABELS gui TIMEOUT 300)
add_test(NAME shell.window.LimitsWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_limits_window.LimitsWindowTest
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.LimitsWindowTest PROPERTIES ENVIRONMENT "${shell_test_env}"
                     LABELS gui TIMEOUT 300)
add_test(NAME shell.window.GodsEyeWindowTest
  COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
          ${ZARN_PYTHON3} -m unittest -v test_godseye_window
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.window.GodsEyeWindowTest PROPERTIES
  ENVIRONMENT "${shell_test_env};ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin"
  FIXTURES_REQUIRED agent_tools LABELS "gui;slow" TIMEOUT 400)
