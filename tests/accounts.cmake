# The Codex tool for the account checks, pinned in tests/tools/codex and
# installed into the build's tools folder (never globally); the Claude tool
# comes from the agent tests' install (fixture agent_tools).
set(ZARN_CODEX_TOOLS_DIR ${CMAKE_BINARY_DIR}/tools/codex)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/codex/package.json ${ZARN_CODEX_TOOLS_DIR}/package.json COPYONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/codex/package-lock.json
               ${ZARN_CODEX_TOOLS_DIR}/package-lock.json COPYONLY)
add_test(NAME accounts.install_codex
         COMMAND sh -c "cmp -s package-lock.json .installed-lock && test -x node_modules/.bin/codex || { npm ci --no-audit --no-fund --prefix . && cp package-lock.json .installed-lock; }"
         WORKING_DIRECTORY ${ZARN_CODEX_TOOLS_DIR})
set_tests_properties(accounts.install_codex PROPERTIES FIXTURES_SETUP codex_tool LABELS slow TIMEOUT 600)

add_test(NAME accounts.real_tools COMMAND zarn_tests --gtest_filter=RealAccountTools.*)
set_tests_properties(accounts.real_tools PROPERTIES
  FIXTURES_REQUIRED "agent_tools;codex_tool" LABELS slow TIMEOUT 240
  ENVIRONMENT "TZ=UTC;ZDX_TEST_HOLD_SCHEDULER=1;ZARN_AGENT_TOOLS=${CMAKE_BINARY_DIR}/tools/node_modules/.bin;ZARN_CODEX_TOOLS=${ZARN_CODEX_TOOLS_DIR}/node_modules/.bin")
