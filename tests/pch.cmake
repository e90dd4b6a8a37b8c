if(ZARN_PCH)
  target_precompile_headers(zarn_tests PRIVATE <nlohmann/json.hpp> <gtest/gtest.h> <string> <vector>)
endif()
