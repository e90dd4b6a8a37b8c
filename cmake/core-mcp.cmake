# The tool server ships beside the program as <prefix>/share/zarn/mcp, where
# the run start looks for mcp/server.mjs; the development build finds it in
# the source tree (mcp/dist/server.mjs). Only the server's own test and dist
# folders stay behind: its modules have folders of those names too.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/mcp/ DESTINATION share/zarn/mcp
        REGEX "/mcp/(test|dist)$" EXCLUDE)
