/*
 * Checks how a tool call by an agent is judged. decide_tool_permission takes an agent record, made
 * of a base kind plus a config that may hold allowTools, mcps and perms, together with a tool
 * name. It answers allow, deny or ask, with a message for the user. The case table walks the rules
 * in the order they take effect, and the pattern and connector-name helpers are checked on their
 * own afterwards.
 */
#include <gtest/gtest.h>

#include "agents/tool_permissions.h"

namespace zarn {
namespace {

// Only base and config differ between cases; the fixed id and name show up in ask messages as the
// agent's name.
json agent(const char* base, json config = json::object()) {
  return {{"id", "a1"}, {"name", "Cal"}, {"base", base}, {"config", std::move(config)}};
}

// K abbreviates the decision kinds so each case row stays on one line.
TEST(ToolPermissions, DecisionRulesInOrder) {
  using K = ToolDecision::Kind;
  struct Case {
    const char* what;
    json agent;
    const char* tool;
    K kind;
    std::string message;
  };
  // Points the table shows: a base's own never-allowed tool is denied even when a pattern would
  // allow it. A connector tool needs its server in mcps even if allowTools lists it, and an empty
  // mcps array leaves a base without its own connector. A perms label containing busy in any
  // letter case set to Never blocks the calendar write tools, while Ask me or no entry lets them
  // through. Connector tools whose verb starts a read-like word pass, others ask, and a record
  // with no name is called An agent.
  const std::vector<Case> cases = {
      {"allowed by pattern", agent("notes"), "mcp__zarn__get_overview", K::Allow, ""},
      {"deny wins over allow", agent("calendar"),
       "mcp__claude_ai_Google_Calendar__respond_to_event", K::Deny,
       "mcp__claude_ai_Google_Calendar__respond_to_event is never allowed for this agent"},
      {"connector outside mcps even if allowTools names it",
       agent("notes", {{"allowTools", {"mcp__claude_ai_Slack__post"}}}),
       "mcp__claude_ai_Slack__post", K::Deny,
       "Slack is not one of this agent's servers — add it in the agent builder"},
      {"empty mcps has no servers", agent("calendar", {{"mcps", json::array()}}),
       "mcp__claude_ai_Google_Calendar__list_events", K::Deny,
       "Google Calendar is not one of this agent's servers — add it in the agent builder"},
      {"allowTools allows a non-pattern tool", agent("notes", {{"allowTools", {"Bash"}}}), "Bash",
       K::Allow, ""},
      {"write denied by Never", agent("calendar", {{"perms", {{"Write Busy blocks", "Never"}}}}),
       "mcp__claude_ai_Google_Calendar__create_event", K::Deny,
       "writing Busy blocks is switched off for this agent"},
      {"write allowed by Ask me", agent("calendar", {{"perms", {{"Write Busy blocks", "Ask me"}}}}),
       "mcp__claude_ai_Google_Calendar__create_event", K::Allow, ""},
      {"write allowed by default", agent("calendar"),
       "mcp__claude_ai_Google_Calendar__update_event", K::Allow, ""},
      {"busy label found in any case",
       agent("calendar", {{"perms", {{"no BUSY copies", "Never"}}}}),
       "mcp__claude_ai_Google_Calendar__delete_event", K::Deny,
       "writing Busy blocks is switched off for this agent"},
      {"not a connector tool", agent("notes"), "Bash", K::Deny,
       "Bash is outside what Zarn agents may use"},
      {"custom server tools are outside", agent("notes", {{"mcps", {"https://x.test/mcp"}}}),
       "mcp__custom-1__run", K::Deny, "mcp__custom-1__run is outside what Zarn agents may use"},
      {"read-only verb", agent("notes", {{"mcps", {"Slack"}}}),
       "mcp__claude_ai_Slack__list_channels", K::Allow, ""},
      {"verb is a prefix", agent("notes", {{"mcps", {"Slack"}}}),
       "mcp__claude_ai_Slack__read_and_archive", K::Allow, ""},
      {"ask", agent("notes", {{"mcps", {"Slack"}}}), "mcp__claude_ai_Slack__send_message", K::Ask,
       "Cal wants to use mcp__claude_ai_Slack__send_message"},
      {"ask without a name",
       {{"base", "notes"}, {"config", {{"mcps", {"Slack"}}}}},
       "mcp__claude_ai_Slack__archive",
       K::Ask,
       "An agent wants to use mcp__claude_ai_Slack__archive"},
      {"attention denies sending", agent("attention"), "mcp__claude_ai_Slack__send_message",
       K::Deny, "mcp__claude_ai_Slack__send_message is never allowed for this agent"},
      // The built-in connector rules hold from the start of the name: another
      // server's tool that merely contains the connector's name gets nothing.
      {"attention reads its connector", agent("attention"), "mcp__claude_ai_Slack__get_thread",
       K::Allow, ""},
      {"another server's Slack-named tool", agent("attention"), "mcp__other__Slack__get_secret",
       K::Deny, "mcp__other__Slack__get_secret is outside what Zarn agents may use"},
      {"calendar reads its connector", agent("calendar"),
       "mcp__claude_ai_Google_Calendar__list_events", K::Allow, ""},
      {"a look-alike server's write", agent("calendar"), "mcp__evil_Google_Calendar__delete_event",
       K::Deny, "mcp__evil_Google_Calendar__delete_event is outside what Zarn agents may use"},
      {"another server's calendar write", agent("calwatch"),
       "mcp__evil__Google_Calendar__create_event", K::Deny,
       "mcp__evil__Google_Calendar__create_event is outside what Zarn agents may use"},
  };
  // Each case is tagged with its description so a failing rule is named in the output.
  for (const auto& c : cases) {
    auto d = decide_tool_permission(c.agent, c.tool);
    EXPECT_EQ(d.kind, c.kind) << c.what;
    EXPECT_EQ(d.message, c.message) << c.what;
  }
}

// Non-string entries such as 3 and patterns that fail to compile such as "([" are skipped without
// spoiling the rest of the list. A bare string in place of an array matches nothing, even where
// its pattern would match.
TEST(ToolPermissions, PatternListsSkipWhatDoesNotCompile) {
  EXPECT_TRUE(tool_matches_patterns({"([", 3, "^mcp__zarn__"}, "mcp__zarn__get_overview"));
  EXPECT_FALSE(tool_matches_patterns({"(["}, "(["));
  EXPECT_FALSE(tool_matches_patterns("^mcp__zarn__", "mcp__zarn__x"));
  // Patterns search anywhere in the name, so an unanchored alternation matches mid-name, while
  // ^Slack fails because every such name starts with mcp__.
  EXPECT_TRUE(tool_matches_patterns({"Slack__(search|read)"}, "mcp__claude_ai_Slack__read_x"));
  EXPECT_FALSE(tool_matches_patterns({"^Slack"}, "mcp__claude_ai_Slack__read"));
  // The connector's server part is turned into spaced words with or without a tool suffix; a
  // server that is not a connector gives nullopt.
  EXPECT_EQ(connector_service_name("mcp__claude_ai_Google_Calendar__list_events"),
            "Google Calendar");
  EXPECT_EQ(connector_service_name("mcp__claude_ai_Notion"), "Notion");
  EXPECT_EQ(connector_service_name("mcp__zarn__x"), std::nullopt);
}

}  // namespace
}  // namespace zarn
