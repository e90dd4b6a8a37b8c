/*
 * Checks that json_too_deep, parse_json, parse_json_or_discarded and is_canonical_json all stop at
 * the same nesting bound, kJsonMaxDepth. Texts at exactly the bound are accepted everywhere, and
 * one level more is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "store/canonical_json.h"
#include "support/json.h"
#include "support/user_error.h"

namespace zarn {
namespace {

// nested(3) gives "[[[]]]": that many opening brackets, then as many closing ones.
std::string nested(int levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

TEST(JsonDepth, CountsOnlyArraysAndObjectsOutsideStrings) {
  struct Case {
    std::string text;
    bool too_deep;
  } cases[] = {
      {nested(kJsonMaxDepth), false},
      {nested(kJsonMaxDepth + 1), true},
      {nested(kJsonMaxDepth + 1, '{', '}'), true},
      {std::string(58000, '['), true},  // unclosed: refused before the parser sees it
      // Brackets inside strings, escaped quotes included, do not count.
      {"[\"" + std::string(kJsonMaxDepth + 1, '[') + "\"]", false},
      {"[\"\\\"" + std::string(kJsonMaxDepth + 1, '{') + "\"]", false},
      // Siblings do not add up.
      {"[" + nested(kJsonMaxDepth - 1) + "," + nested(kJsonMaxDepth - 1) + "]", false},
      {"", false},
  };
  // Only the first 40 characters are printed on failure, since some texts are 58000 long.
  for (const auto& c : cases) EXPECT_EQ(json_too_deep(c.text), c.too_deep) << c.text.substr(0, 40);
}

TEST(JsonDepth, ReadersRefuseDeepTextWithASentence) {
  // The deep array sits as a value inside an object, and parse_json must throw the depth sentence
  // rather than a parse error.
  std::string deep = "{\"id\":" + nested(58000) + "}";
  try {
    (void)parse_json(deep);
    FAIL() << "parsed";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), kJsonTooDeepText);
  }
  EXPECT_TRUE(parse_json_or_discarded(deep).is_discarded());
  // Text at exactly the bound parses and dumps back unchanged.
  json deepest = parse_json(nested(kJsonMaxDepth));
  EXPECT_EQ(dump(deepest), nested(kJsonMaxDepth));
  EXPECT_FALSE(parse_json_or_discarded(nested(kJsonMaxDepth)).is_discarded());
}

TEST(JsonDepth, CanonicalScanStopsAtTheSameBound) {
  EXPECT_TRUE(is_canonical_json(nested(kJsonMaxDepth)));
  // A number at the innermost level adds no depth.
  EXPECT_TRUE(
      is_canonical_json(std::string(kJsonMaxDepth, '[') + "1" + std::string(kJsonMaxDepth, ']')));
  EXPECT_FALSE(is_canonical_json(nested(kJsonMaxDepth + 1)));
  EXPECT_FALSE(is_canonical_json(nested(58000)));
}

}  // namespace
}  // namespace zarn
