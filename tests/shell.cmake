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
# The suites' own session bus finds the desktop portal masked: started there it tried backends
# that need a desktop for minutes, holding a starting window, and its helpers outlived the bus.
# The user's service folder comes first in the bus's search, so this entry wins.
set(ZARN_TEST_SESSION_DATA ${CMAKE_BINARY_DIR}/test-session)
# The document portal too: it mounts a folder in the runtime folder that outlives the suite.
foreach(portal Desktop Documents)
  file(WRITE ${ZARN_TEST_SESSION_DATA}/dbus-1/services/org.freedesktop.portal.${portal}.service
       "[D-BUS Service]\nName=org.freedesktop.portal.${portal}\nExec=/bin/false\n")
endforeach()
set(shell_test_env
  "XDG_DATA_HOME=${ZARN_TEST_SESSION_DATA}"
  "ZARN_BIN=$<TARGET_FILE:zarn>"
  "ZARN_WEBDRIVER=${ZARN_WEBKIT_WEBDRIVER}"
  "ZARN_FAKE_NOTIFY=$<TARGET_FILE:fake_notification_server>"
  "ZARN_ARTIFACTS=${CMAKE_SOURCE_DIR}/artifacts"
  "ZARN_WEB_BUNDLE=${web_bundle}"
  "PYTHONDONTWRITEBYTECODE=1")

add_test(NAME shell.startup
  COMMAND ${ZARN_PYTHON3} run_suite.py test_startup
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
set_tests_properties(shell.startup PROPERTIES ENVIRONMENT "${shell_test_env}" TIMEOUT 120 SKIP_RETURN_CODE 77)

# One real-window suite: `zarn_window_suite(<name> <module>[.<class>] [ENV ...] [LABELS ...]
# [TIMEOUT s] [SCREEN WxH] [AGENT_TOOLS])`. AGENT_TOOLS gives the suite the installed agent tool.
function(zarn_window_suite name module)
  cmake_parse_arguments(arg "AGENT_TOOLS" "TIMEOUT;SCREEN" "ENV;LABELS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_SCREEN)
    set(arg_SCREEN 1920x1080)
  endif()
  set(env ${shell_test_env} ${arg_ENV})
  set(labels gui ${arg_LABELS})
  set(extra)
  if(arg_AGENT_TOOLS)
    list(APPEND env "ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin")
    set(extra FIXTURES_REQUIRED agent_tools)
  endif()
  add_test(NAME shell.window.${name}
    COMMAND ${ZARN_DBUS_RUN_SESSION} -- ${ZARN_XVFB_RUN} -a -s "-screen 0 ${arg_SCREEN}x24"
            ${ZARN_PYTHON3} run_suite.py ${module}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/shell)
  set_tests_properties(shell.window.${name} PROPERTIES ENVIRONMENT "${env}"
                       LABELS "${labels}" TIMEOUT ${arg_TIMEOUT} SKIP_RETURN_CODE 77 ${extra})
endfunction()

foreach(suite IN ITEMS WindowTest StorageTest RestartTest AgentEndTest CalendarWindowTest)
  zarn_window_suite(${suite} test_window.${suite})
endforeach()
zarn_window_suite(QueueWindowTest test_queue_window)
# Setup from an empty workspace; the real agent tool reports the account signed out.
zarn_window_suite(SetupWindowTest test_setup_window AGENT_TOOLS)
zarn_window_suite(PlanWindowTest test_plan_window)
zarn_window_suite(NotesWindowTest test_notes_window)
zarn_window_suite(FlowWindowTest test_flow_window)
zarn_window_suite(AgentsWindowTest test_agents_window AGENT_TOOLS LABELS slow TIMEOUT 400)
foreach(suite IN ITEMS LockWindowTest NoticesWindowTest)
  zarn_window_suite(${suite} test_lock_window.${suite})
endforeach()
zarn_window_suite(ReloadWindowTest test_reload_window)
zarn_window_suite(LimitsWindowTest test_limits_window.LimitsWindowTest)
zarn_window_suite(TourWindowTest test_tour_window TIMEOUT 400)
zarn_window_suite(LayoutWindowTest test_layout_window.LayoutWindowTest TIMEOUT 600)
# Every screen at 1100×700 and at 1440×900 in both themes.
zarn_window_suite(SmallestWindowTest test_layout_window.SmallestWindowTest TIMEOUT 900)
# Larger text, and the largest window with the zoom it brings.
zarn_window_suite(TextZoomWindowTest test_fit_window.TextZoomWindowTest TIMEOUT 600)
zarn_window_suite(LargeWindowTest test_fit_window.LargeWindowTest SCREEN 2560x1440 TIMEOUT 400)
zarn_window_suite(DocumentsWindowTest test_documents_window)
zarn_window_suite(AccessWindowTest test_access_window.AccessWindowTest TIMEOUT 600)
zarn_window_suite(KeyboardWindowTest test_keyboard_window.KeyboardWindowTest TIMEOUT 400)
zarn_window_suite(GodsEyeWindowTest test_godseye_window AGENT_TOOLS LABELS slow TIMEOUT 400)
# One app on one data folder; start-up's failures and notices in a window.
foreach(suite IN ITEMS OwnerWindowTest DamagedWorkspaceWindowTest)
  zarn_window_suite(${suite} test_owner_window.${suite})
endforeach()
