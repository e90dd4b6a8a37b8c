# The tool server ships beside the program as <prefix>/share/zarn/mcp, where
# the run start looks for mcp/server.mjs; the development build finds it in
# the source tree (mcp/dist/server.mjs). Only the server's own test and dist
# folders stay behind: its modules have folders of those names too.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/mcp/ DESTINATION share/zarn/mcp
        REGEX "/mcp/(test|dist)$" EXCLUDE)

# A window built here (src/shell/zarn) looks in src/share/zarn of the build
# tree; a release build has no development lookup, so it finds the source
# tree's server through this one-line entry.
file(WRITE ${CMAKE_BINARY_DIR}/src/share/zarn/mcp/server.mjs
     "// Generated: the source tree's tool server for a window run from this build tree.\nimport \"${CMAKE_SOURCE_DIR}/mcp/server.mjs\";\n")
