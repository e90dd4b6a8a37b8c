# The real agent command-line tool, pinned in tests/tools, installed into the
# build's tools folder (never globally) before the tests that run it.
set(ZARN_AGENT_TOOLS_DIR ${CMAKE_BINARY_DIR}/tools)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/package.json ${ZARN_AGENT_TOOLS_DIR}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/package-lock.json ${ZARN_AGENT_TOOLS_DIR}/package-lock.json
               COPYONLY)
add_test(NAME agents.install_tools
         COMMAND sh -c "cmp -s package-lock.json .installed-lock && test -x node_modules/.bin/claude || { npm ci --no-audit --no-fund --prefix . && cp package-lock.json .installed-lock; }"
         WORKING_DIRECTORY ${ZARN_AGENT_TOOLS_DIR})
set_tests_properties(agents.install_tools PROPERTIES FIXTURES_SETUP agent_tools LABELS slow TIMEOUT 600)

add_test(NAME agents.real_agent_tool COMMAND zarn_tests --gtest_filter=RealAgentTool.*)
set_tests_properties(agents.real_agent_tool PROPERTIES
  FIXTURES_REQUIRED agent_tools LABELS slow TIMEOUT 240 RUN_SERIAL TRUE
  ENVIRONMENT "TZ=UTC;ZDX_TEST_HOLD_SCHEDULER=0;ZARN_AGENT_TOOLS=${ZARN_AGENT_TOOLS_DIR}/node_modules/.bin")
