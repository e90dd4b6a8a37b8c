/*
 * Checks the helpers that turn agent-stream traffic into text. They build the JSON lines written
 * to the stream, the label and detail shown for a tool call, and the session-ready summary, and
 * they judge whether a result message succeeded. Every expectation is an exact literal string, so
 * any change of key order, wording or separator fails a test.
 */
#include <gtest/gtest.h>

#include "agents/stream_messages.h"

namespace zarn {
namespace {

// The expected strings pin three rules together: keys come out sorted at every depth (content
// before role, text before type), no whitespace sits between tokens, and each line ends in exactly
// one line feed.
TEST(StreamMessages, WrittenLinesAreCompactSortedAndEndInALineFeed) {
  // The quotes inside the user's text come back escaped, so the text is serialized as a JSON
  // string and not inserted raw.
  EXPECT_EQ(user_message_line("Do it \"now\""),
            "{\"message\":{\"content\":[{\"text\":\"Do it \\\"now\\\"\",\"type\":\"text\"}],"
            "\"role\":\"user\"},\"type\":\"user\"}\n");
  // The caller's input {z:1, a:[2.5]} appears as {"a":[2.5],"z":1}. Sorting reaches into
  // caller-supplied values too, and 2.5 keeps its fraction.
  EXPECT_EQ(control_permission_response("r1", true, json{{"z", 1}, {"a", {2.5}}}),
            "{\"response\":{\"request_id\":\"r1\",\"response\":{\"behavior\":\"allow\","
            "\"updatedInput\":{\"a\":[2.5],\"z\":1}},\"subtype\":\"success\"},"
            "\"type\":\"control_response\"}\n");
  // A null input still yields an explicit "updatedInput":null; the key is not dropped.
  EXPECT_EQ(control_permission_response("r2", true, nullptr),
            "{\"response\":{\"request_id\":\"r2\",\"response\":{\"behavior\":\"allow\","
            "\"updatedInput\":null},\"subtype\":\"success\"},\"type\":\"control_response\"}\n");
  // Denying switches behavior to deny and puts the third argument under message, with no
  // updatedInput key at all.
  EXPECT_EQ(control_permission_response("r3", false, "no"),
            "{\"response\":{\"request_id\":\"r3\",\"response\":{\"behavior\":\"deny\","
            "\"message\":\"no\"},\"subtype\":\"success\"},\"type\":\"control_response\"}\n");
  // The error reply takes only the request id; its error text is fixed.
  EXPECT_EQ(control_error_response("r4"),
            "{\"response\":{\"error\":\"not supported by Zarn\",\"request_id\":\"r4\","
            "\"subtype\":\"error\"},\"type\":\"control_response\"}\n");
}

TEST(StreamMessages, ToolCallDescriptions) {
  struct Case {
    const char* name;
    json input;
    const char* label;
    std::string detail;
  };
  // The detail is expected to stop at 60 characters, not 60 bytes. For example, 70 é are 140 UTF-8
  // bytes and are expected to become 60 é (120 bytes), not 30.
  std::string hundred(100, 'a');
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "é";
  std::string sixty_accents;
  for (int i = 0; i < 60; ++i) sixty_accents += "é";
  // A name of the form mcp__server__tool becomes "server · tool", with underscores and dashes
  // shown as spaces and the leading connector prefix dropped. Any other name stands unchanged. A
  // string input such as "ls" gives no detail, and an empty string value is passed over in favour
  // of an array, which is shown as its count and key.
  const std::vector<Case> cases = {
      {"mcp__claude_ai_Google_Calendar__list_events",
       {{"calendarId", "c1"}},
       "Google Calendar · list events",
       "c1"},
      {"mcp__zarn__get_overview", {{"date", "2026-12-15"}}, "Zarn · get overview", "2026-12-15"},
      {"mcp__my-server__do_it", nullptr, "my server · do it", ""},
      {"mcp__claude_ai_Slack", json::object(), "Slack · ", ""},
      {"ToolSearch", {{"query", "x"}}, "ToolSearch", "x"},
      {"Bash", "ls", "Bash", ""},
      {"t", {{"query", ""}, {"events", {1, 2}}, {"b", 3}}, "t", "2 events"},
      {"t", {{"zs", {1}}, {"as", {1, 2, 3}}}, "t", "3 as"},
      {"t", {{"text", hundred}}, "t", std::string(60, 'a')},
      {"t", {{"text", accents}}, "t", sixty_accents},
      {"t",
       {{"date", 5}, {"text", "later key wins over a non-text"}},
       "t",
       "later key wins over a non-text"},
      {"t", {{"company", "acme"}, {"calendarId", "first"}}, "t", "first"},
  };
  for (const auto& c : cases) {
    auto d = describe_tool_call(c.name, c.input);
    EXPECT_EQ(d.label, c.label) << c.name;
    // Each failure carries the tool name and its input so the failing row can be found in the
    // table.
    EXPECT_EQ(d.detail, c.detail) << c.name << " " << c.input;
  }
}

// The model and each server's "name: status" are joined with " · " and ", ". A missing status
// shows as ?, a missing model as the word model, and an empty record leaves the text ending in " ·
// ".
TEST(StreamMessages, SessionReadyLineAndResults) {
  EXPECT_EQ(session_ready_line(
                {{"model", "m1"},
                 {"mcp_servers", {{{"name", "zarn"}, {"status", "connected"}}, {{"name", "x"}}}}}),
            "session ready · m1 · zarn: connected, x: ?");
  EXPECT_EQ(session_ready_line({{"mcp_servers", {{{"name", "zarn"}, {"status", "failed"}}}}}),
            "session ready · model · zarn: failed");
  EXPECT_EQ(session_ready_line(json::object()), "session ready · model · ");

  // Success needs subtype success and an is_error that is absent or false; any other subtype fails
  // even with no is_error key.
  EXPECT_TRUE(is_successful_result({{"subtype", "success"}}));
  EXPECT_TRUE(is_successful_result({{"subtype", "success"}, {"is_error", false}}));
  EXPECT_FALSE(is_successful_result({{"subtype", "success"}, {"is_error", true}}));
  EXPECT_FALSE(is_successful_result({{"subtype", "error_max_turns"}}));
}

}  // namespace
}  // namespace zarn
