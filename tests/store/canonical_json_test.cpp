/*
 * Checks is_canonical_json against a plain reference: a text counts as canonical exactly when
 * parsing it and writing it back with dump gives the same bytes. Hand-picked texts, randomly built
 * documents written by dump, long strings with a stop byte at every offset, and the optional id
 * out-parameter are each checked in turn. The texts take in key order, duplicate keys, blanks,
 * number spellings, escapes, bad bytes and empty or truncated input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "store/canonical_json.h"
#include "support/json.h"

namespace zarn {
namespace {

// Whether reading the text and writing it compactly gives it back.
bool writer_agrees(const std::string& text) {
  // A text that fails to parse lands in the catch and counts as not canonical, so malformed input
  // needs the same false from both sides.
  try {
    return dump(json::parse(text)) == text;
  } catch (const json::exception&) {
    return false;
  }
}

// Each text must get the same verdict from both sides, whether that verdict is true or false.
TEST(CanonicalJson, AgreesWithTheWriterOnHandPickedTexts) {
  const char* texts[] = {
      R"({"a":1,"b":[true,false,null],"c":{"d":"e"}})",
      R"({"b":1,"a":2})",             // keys out of order
      R"({"a":1,"a":2})",             // duplicate key
      R"({ "a":1})",                  // a blank
      R"({"sort":1765785600123.0})",  // float with fraction, as the writer prints it
      R"({"sort":1765785600123.00})",
      R"({"x":1e+20})",
      R"({"x":1e20})",
      R"({"x":1E+20})",
      R"({"x":-0})",
      R"({"x":0.5})",
      R"({"x":.5})",
      R"({"x":01})",
      R"({"x":12345678901234567890})",
      R"({"x":123456789012345678901})",
      R"({"x":-9223372036854775808})",
      R"({"x":-9223372036854775809})",
      R"("caf\u00e9")",
      "\"caf\xC3\xA9\"",
      R"("a\/b")",
      R"("tab\there")",
      R"("\u0009")",
      R"("\u001f")",
      R"("\u001F")",
      R"("quote\"back\\")",
      "\"bad\xff\"",
      "\"\x7f\"",
      R"({"a\n":1,"a!":2})",  // decoded order differs from text order
      R"({"a!":1,"a\n":2})",
      R"([])",
      R"({})",
      R"([1,])",
      "nul",
      "",
      "[1] ",
      R"(-)",
  };
  // Streaming the text into the failure message names the case that disagreed.
  for (const char* t : texts) EXPECT_EQ(is_canonical_json(t), writer_agrees(t)) << t;
}

TEST(CanonicalJson, WrittenDocumentsAreCanonical) {
  // The fixed seed 7 makes every run build the same 2000 documents.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> real(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) {
    // Each document mixes a whole-valued double, a random fraction, a negative or positive int, a
    // string needing escapes and multi-byte bytes, a null, and a nested array, all of which dump
    // must write canonically.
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

// Long strings go through the wide scan: every place of a stop byte in a block.
TEST(CanonicalJson, StopBytesAnywhereInALongString) {
  const char* stops[] = {"\"",
                         "\\",
                         "\x01",
                         "\xC3\xA9",
                         "\xC3",
                         "\xED\xA0\x80",
                         "\xF4\x90\x80\x80",
                         "\xE0\x80\x80",
                         "\xF0\x9F\x98\x80",
                         "\\n",
                         "\\u001f",
                         "\\u0041"};
  for (const char* stop : stops)
    for (size_t at = 0; at < 40; ++at) {
      // The string body always holds 40 filler bytes plus the stop, so the stop moves through
      // offsets 0 to 39. For example, at = 3 gives three 'a', the stop, then 37 'b', all between
      // quotes.
      std::string text = "\"" + std::string(at, 'a') + stop + std::string(40 - at, 'b') + "\"";
      EXPECT_EQ(is_canonical_json(text), writer_agrees(text)) << text;
    }
}

TEST(CanonicalJson, TopLevelIdOfACanonicalObject) {
  std::optional<std::string> id;
  // The nested "id" is skipped; only the top-level string is taken.
  EXPECT_TRUE(is_canonical_json(R"({"a":{"id":"inner"},"id":"outer"})", id));
  EXPECT_EQ(id, "outer");
  // The escape is decoded, so the id holds a real newline.
  EXPECT_TRUE(is_canonical_json(R"({"id":"a\nb"})", id));
  EXPECT_EQ(id, "a\nb");
  // A canonical text whose top-level id is not a string leaves the out-parameter empty.
  EXPECT_TRUE(is_canonical_json(R"({"a":{"id":"inner"},"id":7})", id));
  EXPECT_FALSE(id);
  // The keys are out of order, so the text is not canonical and no id comes out.
  EXPECT_FALSE(is_canonical_json(R"({"id":"x","a":1})", id));
  EXPECT_FALSE(id);
}

}  // namespace
}  // namespace zarn
