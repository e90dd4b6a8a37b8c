# The tool server's own suite (node's test runner) against workspace files
# written by zarn-headless; its modules come from `npm ci` in mcp/ (setup.sh).
find_program(ZARN_NODE node REQUIRED)
file(GLOB ZARN_MCP_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/mcp/test/*.test.mjs)
add_test(NAME mcp.tool_server COMMAND ${ZARN_NODE} --test --test-concurrency=2 ${ZARN_MCP_TESTS}
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/mcp)
set_tests_properties(mcp.tool_server PROPERTIES TIMEOUT 300 LABELS mcp
  ENVIRONMENT "TZ=UTC;ZARN_HEADLESS_BIN=$<TARGET_FILE:zarn-headless>")
