#include <gtest/gtest.h>

#include <regex>

#include "records/workspace_fixture.h"
#include "support/ids.h"
#include "support/json.h"
#include "support/path_component.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {
namespace {

// The fraction is cut to the fewest of three, six or nine digits that hold it: 500000000 ns gives
// ".500", 512318000 gives ".512318", 1 gives ".000000001", and 0 gives none.
TEST(TimeText, FractionUsesFewestDigitGroups) {
  struct Case {
    long nanos;
    const char* fraction;
  } cases[] = {{0, ""}, {500000000, ".500"}, {512318000, ".512318"}, {1, ".000000001"}};
  // 2026-03-02T08:15:04 UTC
  const std::int64_t secs = 1772439304;
  for (const auto& c : cases) {
    EXPECT_EQ(format_time_text(secs, c.nanos, 0),
              std::string("2026-03-02T08:15:04") + c.fraction + "+00:00");
  }
  // The offset is in seconds: -(3*3600+1800) is -12600, so 08:15:04 less three and a half hours is
  // 04:45:04 shown as -03:30.
  EXPECT_EQ(format_time_text(secs, 0, -(3 * 3600 + 1800)), "2026-03-02T04:45:04-03:30");
  // Fourteen hours ahead still lands on the same date, 22:15:04.
  EXPECT_EQ(format_time_text(secs, 0, 14 * 3600), "2026-03-02T22:15:04+14:00");
}

TEST(TimeText, LocalNowCarriesTheProcessZoneOffsetNeverZ) {
  std::string text = local_now_text();
  EXPECT_EQ(text.find('Z'), std::string::npos);
  // Only three, six or nine fraction digits are allowed, and the offset must be numeric.
  std::regex form(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d$)");
  EXPECT_TRUE(std::regex_match(text, form)) << text;
  // Reading it back gives the same instant as now, whatever the zone.
  auto ms = parse_time_text_ms(text);
  ASSERT_TRUE(ms);
  // Five seconds of slack covers the time between taking now and reading it back.
  EXPECT_LT(std::llabs(*ms - now_ms_int()), 5000);
  EXPECT_TRUE(std::regex_match(utc_now_text(), std::regex(R"(.*\+00:00$)")));
}

// Lower-case z counts as UTC, an offset is taken off to reach UTC, digits past milliseconds are
// dropped (.123456789 gives 123 ms), and a missing offset, a dot without digits or month 13 give
// nothing.
TEST(TimeText, ReaderAcceptsZAndOffsets) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2026-03-02T08:15:04Z", 1772439304000},
      {"2026-03-02T08:15:04.5z", 1772439304500},
      {"2026-03-02T10:15:04.123456789+02:00", 1772439304123},
      {"2026-03-02T04:45:04-03:30", 1772439304000},
      {"2026-03-02T08:15:04", std::nullopt},
      {"2026-03-02T08:15:04.+00:00", std::nullopt},
      {"2026-13-02T08:15:04Z", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time_text_ms(c.text), c.ms) << c.text;
}

TEST(TimeText, DateLabelSharedCaseFile) {
  json cases = testing::read_json_file(testing::source_file("tests/cases/date_label.json"));
  // An empty case list would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases)
    EXPECT_EQ(date_label(c["date"].get<std::string>()), c["label"].get<std::string>()) << c["date"];
  // A time carries its date first; text that is no date has no label.
  EXPECT_EQ(date_label("2026-03-03T09:00:00+01:00"), "Mar 3");
  // A partial date, month 13, month 00, a date without dashes and plain words all give no label.
  for (const char* text : {"", "2026-03", "2026-13-01", "2026-00-10", "20260303", "soon"})
    EXPECT_EQ(date_label(text), std::nullopt) << text;
}

// The expected quoting comes from a case file shared with other code, so both follow one rule.
TEST(Text, OutsideTextIsQuotedByTheSharedRule) {
  json cases = testing::read_json_file(testing::source_file("tests/cases/quoted_text.json"));
  // As above, an empty list must fail rather than pass unchecked.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases)
    EXPECT_EQ(quote_outside(c["text"].get<std::string>(), c["max"].get<std::size_t>()),
              c["quoted"].get<std::string>())
        << c["name"];
  // Bytes that are not UTF-8 show as one replacement character each.
  EXPECT_EQ(plain_outside("a\xFF"
                          "b",
                          80),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(Text, TrimAndValidity) {
  // White space beyond ASCII is trimmed from both ends; inner spaces stay.
  EXPECT_EQ(trim_white("\xC2\xA0 a b\xE3\x80\x80\t"), "a b");  // NBSP, U+3000
  EXPECT_EQ(trim_white("\xEF\xBB\xBF"
                       "a"),
            "\xEF\xBB\xBF"
            "a");  // U+FEFF is not white space
  EXPECT_TRUE(is_blank(" \n\xE2\x80\xA8"));
  EXPECT_FALSE(is_blank(" x "));
  EXPECT_TRUE(is_valid_utf8("h\xC3\xA9llo"));
  // Each of these byte strings must be rejected by the validity check.
  for (const char* bad : {"\xff", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  // An incomplete sequence and a stray byte each become a single replacement character.
  EXPECT_EQ(lossy_utf8("a\xE2\x82z\xff"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
}

// The trim reads only the ends; it must keep what a walk over every code point
// keeps, invalid bytes and white space beside them included.
TEST(Text, TrimMatchesAWalkOverTheWholeText) {
  // Reference result: decode every code point, treat invalid bytes as content, and keep the span
  // from the first to the end of the last code point that is not in the white-space set written
  // out here.
  auto walked = [](std::string_view s) {
    size_t first = std::string_view::npos, end = 0;
    for (size_t i = 0; i < s.size();) {
      char32_t cp = 0;
      int n = sequence_length(s, i, &cp);
      // A negative length marks bytes that do not decode; its size still says how far to step.
      size_t len = static_cast<size_t>(n > 0 ? n : -n);
      if (n < 0 || !(cp == 0x20 || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 ||
                     cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000)) {
        if (first == std::string_view::npos) first = i;
        end = i + len;
      }
      i += len;
    }
    // Text of nothing but white space trims to empty.
    return first == std::string_view::npos ? std::string()
                                           : std::string(s.substr(first, end - first));
  };
  // Pieces mix white space, content, and invalid or truncated sequences, so joins put broken bytes
  // beside white space at the ends.
  const char* pieces[] = {" ",
                          "\t",
                          "\n",
                          "a",
                          "|",
                          "\xC2\xA0",
                          "\xE3\x80\x80",
                          "\xE2\x80\xA8",
                          "\xC3\xA9",
                          "\xff",
                          "\x80",
                          "\xE2\x82",
                          "\xEF\xBB\xBF",
                          "\xE2\x80",
                          "\xC2",
                          "\xF0\x9F\x98\x80",
                          "\xE1\x9A\x80"};
  std::uint32_t seed = 12345;
  // A fixed seed makes every run test the same 20000 strings; the shift keeps the higher bits of
  // each step.
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // From zero to eight pieces, so the empty string is tried too.
    for (auto n = next() % 9; n > 0; --n) s += pieces[next() % std::size(pieces)];
    EXPECT_EQ(trim_white(s), walked(s)) << ::testing::PrintToString(s);
    // The view form must agree with the same reference as the string form.
    EXPECT_EQ(std::string(trim_white_view(s)), walked(s));
  }
}

TEST(Ids, Forms) {
  // A prefix, a dash and eight lower-case hex digits; with a second argument, one more dash and a
  // hex digit follow.
  EXPECT_TRUE(std::regex_match(short_id("rq"), std::regex("^rq-[0-9a-f]{8}$")));
  EXPECT_TRUE(std::regex_match(short_id("run", 10), std::regex("^run-[0-9a-f]{8}-[0-9a-f]$")));
  // Two calls in a row must not repeat an id.
  EXPECT_NE(short_id("ai"), short_id("ai"));
}

TEST(PathComponent, OnlyPlainNamesPass) {
  using namespace std::string_literals;
  // Empty, dot, dot-dot, either slash, an embedded NUL, a leading parent step and an absolute path
  // are refused, while names that merely contain dots pass.
  for (std::string bad : {""s, "."s, ".."s, "a/b"s, "a\\b"s, "..\0"s, "../x"s, "/abs"s})
    EXPECT_FALSE(is_plain_component(bad)) << bad;
  for (std::string good : {"ai-1234abcd"s, "quenby"s, "a.b"s, "..a"s})
    EXPECT_TRUE(is_plain_component(good)) << good;
  // child_path refuses a parent step by throwing.
  EXPECT_THROW(child_path("/tmp", ".."), std::runtime_error);
}

TEST(JsonReaders, WrongTypesAreAbsent) {
  // Each reader answers absent when the key holds a value of another JSON type, never converting
  // it.
  json doc = json::parse(R"({"a":"x","b":1,"c":true,"d":"true","o":{},"l":[1,"y"]})");
  EXPECT_EQ(opt_text(doc, "a"), "x");
  EXPECT_FALSE(opt_text(doc, "b"));
  EXPECT_TRUE(is_exact_true(doc, "c"));
  EXPECT_FALSE(is_exact_true(doc, "d"));
  EXPECT_NE(opt_object(doc, "o"), nullptr);
  EXPECT_EQ(opt_object(doc, "l"), nullptr);
  EXPECT_TRUE(json_array_has_string(doc["l"], "y"));
  EXPECT_FALSE(json_array_has_string(doc["l"], "1"));
  // whole_i64 takes a double only when it has no fraction and fits in 64 bits.
  EXPECT_EQ(whole_i64(json(3.0)), 3);
  EXPECT_FALSE(whole_i64(json(3.5)));
  // This value is 2^63, one past the largest signed 64-bit integer, so it is refused.
  EXPECT_FALSE(whole_i64(json(9223372036854775808.0)));
  EXPECT_FALSE(whole_i64(json("3")));
  EXPECT_EQ(whole_i64(json(-4)), -4);
  // One writer for everything: sorted keys, floats keep their fraction.
  EXPECT_EQ(dump(json::parse(R"({"z":1.0,"é":2,"a":{"y":1,"b":12345678901234567890}})")),
            R"({"a":{"b":12345678901234567890,"y":1},"z":1.0,"é":2})");
}

}  // namespace
}  // namespace zarn
