# Precompiled headers for builds without a compiler cache (CI's clean clone):
# nearly every source reads the JSON library, which costs more to parse than
# most sources themselves. Off by default: ccache does not cache such builds.
option(ZARN_PCH "Precompile the JSON library's header for the core and the tests" OFF)
if(ZARN_PCH)
  target_precompile_headers(zarn_core PRIVATE <nlohmann/json.hpp> <string> <vector> <map> <functional>)
endif()
