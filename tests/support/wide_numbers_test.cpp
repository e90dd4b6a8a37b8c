#include <gtest/gtest.h>

#include "support/wide_numbers.h"

namespace zarn {
namespace {

// Each line read and written back compact with sorted keys: numbers beyond a
// double come back as they came, everything else as the JSON writer puts it.
TEST(WideNumbers, ReadAndWrittenBackAsTheyCame) {
  struct Case {
    const char* line;
    const char* written;  // nullptr: not JSON, discarded
  } cases[] = {
      {R"({"n":1e400})", R"({"n":1e400})"},
      {R"({"b":[-2.5E+999, 1e-400, 3],"a":"1e400"})", R"({"a":"1e400","b":[-2.5E+999,0.0,3]})"},
      // Digits and quotes inside texts are no numbers.
      {R"({"t":"say \"1e400\" 9e999","n":9e999})", R"({"n":9e999,"t":"say \"1e400\" 9e999"})"},
      {R"({"n":12})", R"({"n":12})"},
      {R"({"n":1e400)", nullptr},
      {R"(not json 1e400)", nullptr},
  };
  for (const auto& c : cases) {
    json value = parse_json_keeping_wide_numbers(c.line);
    if (c.written == nullptr) {
      EXPECT_TRUE(value.is_discarded()) << c.line;
      continue;
    }
    ASSERT_FALSE(value.is_discarded()) << c.line;
    EXPECT_EQ(write_wide_numbers_back(dump(value)), c.written) << c.line;
  }
  // To every reader such a number is none.
  json cost = parse_json_keeping_wide_numbers(R"({"total_cost_usd":1e400})");
  EXPECT_FALSE(cost["total_cost_usd"].is_number());
}

}  // namespace
}  // namespace zarn
