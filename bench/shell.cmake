# Window start-up against a bare WebKitGTK window: `cmake --build build/test --target bench-shell`.
# It reads the test build's start-up trace, so it exists in test builds only.
if(NOT TARGET zarn OR NOT ZARN_TEST_BUILD)
  return()
endif()

pkg_check_modules(BENCH_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(BENCH_WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_executable(shell_bare_window ${CMAKE_CURRENT_SOURCE_DIR}/shell_bare_window.cpp)
target_compile_options(shell_bare_window PRIVATE ${ZARN_WARNINGS})
target_link_libraries(shell_bare_window PRIVATE PkgConfig::BENCH_GTK3 PkgConfig::BENCH_WEBKITGTK)

find_program(ZARN_BENCH_PYTHON3 python3 REQUIRED)
# Every window benchmark runs in its own D-Bus session and display, the session's home a throwaway one.
set(ZARN_BENCH_SESSION ${CMAKE_CURRENT_SOURCE_DIR}/window_session.sh)
add_custom_target(bench-shell
  COMMAND ${ZARN_BENCH_SESSION} ${ZARN_BENCH_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/shell_startup.py
          $<TARGET_FILE:zarn> $<TARGET_FILE:shell_bare_window> $<TARGET_FILE:bench_store>
  DEPENDS zarn shell_bare_window bench_store
  USES_TERMINAL
  VERBATIM)

# A benchmark that drives the real window through WebDriver on a virtual display:
# the script, then its arguments; DEPENDS names the targets beyond the window.
function(zarn_window_bench name script)
  cmake_parse_arguments(arg "" "" "ARGS;DEPENDS" ${ARGN})
  add_custom_target(${name}
    COMMAND ${CMAKE_COMMAND} -E env ZARN_BIN=$<TARGET_FILE:zarn> ZARN_WEBDRIVER=/usr/bin/WebKitWebDriver
            ${ZARN_BENCH_SESSION} ${ZARN_BENCH_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_ARGS}
    DEPENDS zarn ${arg_DEPENDS}
    USES_TERMINAL
    VERBATIM)
endfunction()

# From a change to the painted screen of the real window on two large workspaces: `--target bench-bridge`.
zarn_window_bench(bench-bridge bridge_round_trip.py
  ARGS $<TARGET_FILE:bench_store> $<TARGET_FILE:zarn-headless> $<TARGET_FILE:shell_bare_window>
  DEPENDS bench_store zarn-headless shell_bare_window)

# From a click on the sidebar to the painted screen, per screen, on a large workspace: `--target bench-screens`.
zarn_window_bench(bench-screens screen_switch.py)

# The Memory screen's longest frame gap, graph drawing and search typing on the 20,200-event,
# the tour-sized and a grown 100,000-document workspace: `--target bench-memory`.
zarn_window_bench(bench-memory memory_frames.py)

# Every row of the growth table on a workspace of years of use, at 1k to 100k documents:
# `--target bench-growth` (ZARN_BENCH_SIZES chooses the sizes).
zarn_window_bench(bench-growth workspace_growth.py
  ARGS $<TARGET_FILE:shell_bare_window> $<TARGET_FILE:bench_workspace_state>
  DEPENDS shell_bare_window bench_workspace_state)
