# The tool server ships beside the program as <prefix>/share/zarn/mcp, where
# the run start looks for mcp/server.mjs; the development build finds it in
# the source tree (mcp/dist/server.mjs).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/mcp/ DESTINATION share/zarn/mcp
        PATTERN test EXCLUDE PATTERN dist EXCLUDE PATTERN "*.tmp.mjs" EXCLUDE)
