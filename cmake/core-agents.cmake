# The agent bases are one JSON file that the front end imports as well; the
# core library carries its bytes.
set(ZARN_BASE_AGENTS_JSON ${CMAKE_SOURCE_DIR}/src/agents/base-agents.json)
set(ZARN_BASE_AGENTS_CPP ${CMAKE_BINARY_DIR}/generated/base_agents_data.cpp)
add_custom_command(
  OUTPUT ${ZARN_BASE_AGENTS_CPP}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${ZARN_BASE_AGENTS_JSON} -DOUTPUT=${ZARN_BASE_AGENTS_CPP}
          -DSYMBOL=kBaseAgentsJson -P ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS ${ZARN_BASE_AGENTS_JSON} ${CMAKE_SOURCE_DIR}/cmake/embed_file.cmake
  COMMENT "Embedding base-agents.json"
  VERBATIM)
target_sources(zarn_core PRIVATE ${ZARN_BASE_AGENTS_CPP})
# A development checkout looks for the tool server beside the sources.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  target_compile_definitions(zarn_core PRIVATE ZARN_DEV_SOURCE_DIR="${CMAKE_SOURCE_DIR}/src")
endif()
