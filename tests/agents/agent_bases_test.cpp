/*
 * Checks the agent base document that ships with the program and the functions that read it.
 * load_agent_bases must equal the JSON file in the source tree, and each of the ten bases is
 * compared field by field against an expected row. effective_agent_config merges an agent's own
 * config over its base. It is driven by a table of cases here and by a shared case file that the
 * front end also runs, so both sides must read an agent alike. merge_json's one-level rule and the
 * base_agents command are checked last.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "agents/agent_bases.h"
#include "records/workspace_fixture.h"
#include "support/test_support.h"

namespace zarn {
namespace {

TEST(AgentBases, ShippedDocumentHoldsTheTenBases) {
  std::ifstream file(std::string(ZARN_SOURCE_DIR) + "/src/agents/base-agents.json",
                     std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  // The compiled-in copy is the file the front end imports.
  EXPECT_EQ(load_agent_bases(), json::parse(bytes.str()));
  // Beyond the content match, the file must end with a newline.
  EXPECT_EQ(bytes.str().back(), '\n');

  json set = load_agent_bases();
  EXPECT_EQ(set["version"], 1);
  // One expected base per row, in the document's order; slots_on lists which of 06:00, 12:00 and
  // 18:00 are switched on, and the others must be false.
  struct Row {
    const char *id, *name, *label, *service;
    int version;
    bool per_company;
    const char* model;
    std::vector<std::string> mcps;
    std::vector<std::string> slots_on;
    bool on_change;
  };
  const std::vector<Row> rows = {
      {"coordinator",
       "Quenby",
       "Coordinator",
       "Coordinator",
       6,
       false,
       "opus",
       {"Zarn MCP"},
       {"06:00"},
       false},
      {"calendar",
       "Calendar agent",
       "Calendar",
       "Calendar",
       5,
       true,
       "sonnet",
       {"Google Calendar", "Zarn MCP"},
       {"06:00", "12:00", "18:00"},
       false},
      {"calwatch",
       "Calendar watch",
       "Calendar",
       "Calendar",
       2,
       true,
       "haiku",
       {"Google Calendar", "Zarn MCP"},
       {},
       false},
      {"notes", "Notes agent", "Notes", "Notes", 2, false, "sonnet", {"Zarn MCP"}, {"18:00"}, true},
      {"commitments",
       "Commitments agent",
       "Commitments",
       "Commitments",
       3,
       false,
       "sonnet",
       {"Zarn MCP"},
       {"06:00", "18:00"},
       false},
      {"attention",
       "Attention agent",
       "Attention",
       "Attention",
       2,
       false,
       "sonnet",
       {"Slack", "Zarn MCP"},
       {"06:00", "12:00", "18:00"},
       false},
      {"today",
       "Today agent",
       "Today",
       "Today",
       2,
       false,
       "sonnet",
       {"Zarn MCP"},
       {"06:00"},
       false},
      {"plan", "Plan agent", "Plan", "Plan", 3, false, "sonnet", {"Zarn MCP"}, {"18:00"}, false},
      {"roadmap", "Roadmap agent", "Roadmap", "Roadmap", 8, false, "opus", {"Zarn MCP"}, {}, true},
      {"blank", "New agent", "Custom", "Custom", 3, false, "sonnet", {"Zarn MCP"}, {}, false},
  };
  const json& bases = set["bases"];
  ASSERT_EQ(bases.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& b = bases[i];
    const Row& r = rows[i];
    SCOPED_TRACE(r.id);
    // Every base holds exactly 16 keys, so an added or dropped key fails here even when all the
    // fields checked below match.
    EXPECT_EQ(b.size(), 16u);
    EXPECT_EQ(b["id"], r.id);
    EXPECT_EQ(b["name"], r.name);
    EXPECT_EQ(b["label"], r.label);
    EXPECT_EQ(b["service"], r.service);
    EXPECT_EQ(b["version"], r.version);
    EXPECT_EQ(b["perCompany"], r.per_company);
    EXPECT_EQ(b["model"], r.model);
    EXPECT_EQ(b["provider"], "claude");
    EXPECT_EQ(b["mcps"], json(r.mcps));
    for (const char* key : {"blurb", "instructions", "task"})
      EXPECT_TRUE(b[key].is_string()) << key;
    EXPECT_TRUE(b["skills"].is_object());
    // Each permission label must map to one of the three answers the builder offers.
    for (auto it = b["perms"].begin(); it != b["perms"].end(); ++it)
      EXPECT_TRUE(it.value() == "Pre-approved" || it.value() == "Ask me" || it.value() == "Never");
    const json& schedule = b["schedule"];
    EXPECT_EQ(schedule["On change"], r.on_change);
    // calwatch has the half-hourly schedule: 07:00 to 19:00 in 30-minute steps gives 13 hours × 2
    // − 1 = 25 time slots, plus On change, which makes 26 keys.
    if (std::string(r.id) == "calwatch") {
      EXPECT_EQ(schedule.size(), 26u);
      for (int h = 7; h <= 19; ++h)
        for (int m : {0, 30}) {
          // 19:30 is left out, so the last slot is 19:00.
          if (h == 19 && m == 30) continue;
          char key[8];
          std::snprintf(key, sizeof key, "%02d:%02d", h, m);
          EXPECT_EQ(schedule[key], true) << key;
        }
    } else {
      // The other bases have the three fixed slots plus On change.
      EXPECT_EQ(schedule.size(), 4u);
      for (const char* slot : {"06:00", "12:00", "18:00"}) {
        bool on = std::find(r.slots_on.begin(), r.slots_on.end(), slot) != r.slots_on.end();
        EXPECT_EQ(schedule[slot], on) << slot;
      }
    }
    // Every pattern in allow, write or deny must compile as a std::regex; a list that is absent is
    // skipped, but allow is required just below.
    for (const char* list : {"allow", "write", "deny"}) {
      if (!b["tools"].contains(list)) continue;
      for (const auto& pattern : b["tools"][list])
        EXPECT_NO_THROW(std::regex(pattern.get<std::string>())) << pattern;
    }
    EXPECT_TRUE(b["tools"]["allow"].is_array());
    // Each base's allow list starts with the pattern for the zarn MCP tools.
    EXPECT_EQ(b["tools"]["allow"][0], "^mcp__zarn__");
  }
  // Indexes follow the rows above: calendar and calwatch share one skill set, blank has none, and
  // attention denies the Slack write actions.
  EXPECT_EQ(bases[1]["skills"], bases[2]["skills"]);
  EXPECT_EQ(bases[9]["skills"], json::object());
  EXPECT_EQ(bases[5]["tools"]["deny"][0], "Slack__(send|post|update|delete|add_reaction)");
}

TEST(AgentBases, EffectiveConfigurationTable) {
  struct Case {
    const char* what;
    json agent;
    std::vector<std::pair<std::string, json>> expect;  // "/json/pointer" -> value
  };
  // Each case checks only the JSON pointers it lists. The schedule override works per slot: 07:00
  // is off, 20:00 is added and 07:30 is kept from the base. An mcps value that is not an array, or
  // an empty model, falls back to the base. An unknown base, a missing base or a non-object agent
  // falls back to blank, and an unknown base still keeps the agent's own skills. tools and task
  // always come from the base, even when the config sets them.
  const std::vector<Case> cases = {
      {"calwatch schedule override",
       {{"base", "calwatch"}, {"config", {{"schedule", {{"07:00", false}, {"20:00", true}}}}}},
       {{"/schedule/07:00", false},
        {"/schedule/07:30", true},
        {"/schedule/20:00", true},
        {"/schedule/On change", false}}},
      {"empty mcps",
       {{"base", "notes"}, {"config", {{"mcps", json::array()}}}},
       {{"/mcps", json::array()}}},
      {"mcps not an array",
       {{"base", "attention"}, {"config", {{"mcps", "Slack"}}}},
       {{"/mcps", {"Slack", "Zarn MCP"}}}},
      {"empty model", {{"base", "roadmap"}, {"config", {{"model", ""}}}}, {{"/model", "opus"}}},
      {"model override",
       {{"base", "roadmap"}, {"config", {{"model", "haiku"}}}},
       {{"/model", "haiku"}}},
      {"default skills off",
       {{"base", "commitments"}},
       {{"/skills/Draft a reply", false},
        {"/skills/Watch due dates", true},
        {"/skills/Chase follow-ups", true},
        {"/skills/Group related items", true}}},
      {"skill switched on",
       {{"base", "commitments"}, {"config", {{"skills", {{"Draft a reply", true}}}}}},
       {{"/skills/Draft a reply", true}}},
      {"unknown base",
       {{"base", "nope"}, {"config", {{"skills", {{"Mine", true}}}}}},
       {{"/baseId", "blank"},
        {"/skills", {{"Mine", true}}},
        {"/task", find_agent_base("blank").value()["task"]}}},
      {"no base", {{"name", "x"}}, {{"/baseId", "blank"}, {"/skills", json::object()}}},
      {"not an object", json::array({1}), {{"/baseId", "blank"}, {"/improvements", ""}}},
      {"codex provider", {{"base", "notes"}, {"provider", "codex"}}, {{"/provider", "codex"}}},
      {"empty provider", {{"base", "notes"}, {"provider", ""}}, {{"/provider", ""}}},
      {"base provider", {{"base", "notes"}}, {{"/provider", "claude"}}},
      {"perms one label",
       {{"base", "calendar"}, {"config", {{"perms", {{"Write Busy blocks", "Never"}}}}}},
       {{"/perms/Write Busy blocks", "Never"},
        {"/perms/Move meetings", "Ask me"},
        {"/perms/Cancel duplicate copies", "Pre-approved"},
        {"/perms/Decline invitations", "Never"}}},
      {"allowTools missing", {{"base", "notes"}}, {{"/allowTools", json::array()}}},
      {"allowTools wrong type",
       {{"base", "notes"}, {"config", {{"allowTools", "x"}}}},
       {{"/allowTools", json::array()}}},
      {"allowTools",
       {{"base", "notes"}, {"config", {{"allowTools", {"a"}}}}},
       {{"/allowTools", {"a"}}}},
      {"tools and task fixed",
       {{"base", "blank"},
        {"config",
         {{"tools", {{"allow", {".*"}}}}, {"task", "other"}, {"improvements", "Be brief."}}}},
       {{"/tools", find_agent_base("blank").value()["tools"]},
        {"/task", find_agent_base("blank").value()["task"]},
        {"/improvements", "Be brief."}}},
  };
  for (const auto& c : cases) {
    json e = effective_agent_config(c.agent);
    // Whatever the input, the result holds exactly 14 keys.
    EXPECT_EQ(e.size(), 14u) << c.what;
    for (const auto& [pointer, value] : c.expect)
      EXPECT_EQ(e.at(json::json_pointer(pointer)), value) << c.what << " " << pointer;
  }
  // A calwatch override keeps all 25 base slots.
  json cw =
      effective_agent_config({{"base", "calwatch"}, {"config", {{"schedule", {{"20:00", true}}}}}});
  // The 25 base slots, On change and the added 20:00 make 27.
  EXPECT_EQ(cw["schedule"].size(), 27u);
}

// The case file the front end's builder runs too: both sides read an agent document alike.
TEST(AgentBases, SharedEffectiveConfigurationCases) {
  // Only the keys listed under expect are compared, so a case need not spell out the whole result.
  json file = testing::read_json_file(testing::source_file("tests/cases/effective_agent.json"));
  // An empty or missing cases list would let the loop pass without checking anything, so it fails
  // here instead.
  ASSERT_FALSE(file["cases"].empty());
  for (const auto& c : file["cases"]) {
    SCOPED_TRACE(c["what"].get<std::string>());
    json e = effective_agent_config(c["agent"]);
    for (const auto& [key, value] : c["expect"].items()) EXPECT_EQ(e[key], value) << key;
  }
}

TEST(AgentBases, MergeJsonIsOneLevel) {
  // a is replaced wholesale rather than merged, so its x disappears; b survives from the first
  // argument.
  EXPECT_EQ(merge_json({{"a", {{"x", 1}}}, {"b", 1}}, {{"a", {{"y", 2}}}}),
            json({{"a", {{"y", 2}}}, {"b", 1}}));
  // A null on either side yields the other side; when neither side is an object, as with 3 and
  // "x", the first is kept.
  EXPECT_EQ(merge_json(nullptr, {{"a", 1}}), json({{"a", 1}}));
  EXPECT_EQ(merge_json({{"a", 1}}, nullptr), json({{"a", 1}}));
  EXPECT_EQ(merge_json(3, "x"), json(3));
}

// The command answers load_agent_bases unchanged, from coordinator first to blank last.
TEST(AgentBases, BaseAgentsCommandAnswersTheWholeDocument) {
  testing::TestApp t;
  auto r = testing::call(t.app, "base_agents");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, load_agent_bases());
  EXPECT_EQ(r.value["bases"].front()["id"], "coordinator");
  EXPECT_EQ(r.value["bases"].back()["id"], "blank");
}

}  // namespace
}  // namespace zarn
