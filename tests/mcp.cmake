# The tool server's own suite (node's test runner) against workspace files
# written by zarn-headless; its modules come from `npm ci` in mcp/ (setup.sh).
find_program(ZARN_NODE node REQUIRED)
file(GLOB ZARN_MCP_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/mcp/test/*.test.mjs)
add_test(NAME mcp.tool_server COMMAND ${ZARN_NODE} --test --test-concurrency=2 ${ZARN_MCP_TESTS}
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/mcp)
set_tests_properties(mcp.tool_server PROPERTIES TIMEOUT 600 LABELS mcp
  ENVIRONMENT "TZ=UTC;ZARN_HEADLESS_BIN=$<TARGET_FILE:zarn-headless>")

# End to end: the real agent tool (tests/tools) starts this server for a run.
add_test(NAME mcp.real_agent COMMAND zarn_tests --gtest_filter=RealToolServer.*)
set_tests_properties(mcp.real_agent PROPERTIES
  FIXTURES_REQUIRED agent_tools LABELS "slow;mcp" TIMEOUT 300 RUN_SERIAL TRUE
  ENVIRONMENT "TZ=UTC;ZDX_TEST_HOLD_SCHEDULER=0;ZARN_AGENT_TOOLS=${ZARN_AGENT_TOOLS_DIR}/node_modules/.bin")
