#include <gtest/gtest.h>

#include <random>

#include "store/canonical_json.h"
#include "support/json.h"

namespace zarn {
namespace {

TEST(CanonicalJson, AgreesWithTheWriterOnHandPickedTexts) {
  const char* texts[] = {
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
      R"({"b":1,"a":2})",            // keys out of order
      R"({"a":1,"a":2})",            // duplicate key
      R"({ "a":1})",                 // a blank
      R"({"sort":1765785600123.0})", // float with fraction, as the writer prints it
      R"({"sort":1765785600123.00})",
      R"({"x":1e+20})", R"({"x":1e20})", R"({"x":1E+20})",
      R"({"x":-0})", R"({"x":0.5})", R"({"x":.5})", R"({"x":01})",
      R"({"x":12345678901234567890})", R"({"x":123456789012345678901})",
      R"({"x":-9223372036854775808})", R"({"x":-9223372036854775809})",
      R"("caf\u00e9")", "\"caf\xC3\xA9\"", R"("a\/b")", R"("tab\there")", R"("\u0009")",
      R"("\u001f")", R"("\u001F")", R"("quote\"back\\")", "\"bad\xff\"", "\"\x7f\"",
      R"({"a\n":1,"a!":2})",  // decoded order differs from text order
      R"({"a!":1,"a\n":2})", R"([])", R"({})", R"([1,])", "nul", "", "[1] ", R"(-)",
  };
  for (const char* t : texts) {
    bool writer_agrees = false;
    try {
      writer_agrees = dump(json::parse(t)) == t;
    } catch (const json::exception&) {
    }
    EXPECT_EQ(is_canonical_json(t), writer_agrees) << t;
  }
}

TEST(CanonicalJson, WrittenDocumentsAreCanonical) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    json doc = {{"id", "doc-" + std::to_string(i)},
                {"sort", static_cast<double>(1765785600000 + i)},
                {"ratio", real(rng)},
                {"count", static_cast<int>(rng() % 1000) - 500},
                {"title", std::string("T\xC3\xA9st \"") + std::to_string(i) + "\"\n"},
                {"nested", {{"z", nullptr}, {"a", json::array({1.25, "x", false})}}}};
    std::string text = dump(doc);
    EXPECT_TRUE(is_canonical_json(text)) << text;
  }
}

}  // namespace
}  // namespace zarn
