#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "headless_session.h"
#include "model_standin.h"
#include "real_agent_room.h"
#include "run_fixture.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::ModelStandIn;
using testing::put_connected_account;
using testing::RealAgentRoom;
using testing::state_after_runs;
using testing::source_path;
using testing::tool_use;

json zarn_tool(const std::string& name, json input) { return tool_use("mcp__zarn__" + name, std::move(input)); }

// A run of the chief of staff through the real agent tool, which starts the
// tool server the development build finds in the source tree: the server's
// writes are what the app then shows.
TEST(RealToolServer, AgentRunWritesThroughTheZarnTools) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry mcp.real_agent (label slow)";
  ASSERT_TRUE(std::filesystem::exists(source_path("mcp/node_modules/better-sqlite3")))
      << "run npm ci in mcp/ (scripts/setup.sh does)";

  RealAgentRoom room;
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{{{"text", "Looking."}}, zarn_tool("get_overview", {{"date", "2026-12-15"}})},
         {zarn_tool("create_proposal", {{"text", "Move the Acme review to Thursday?"}, {"co", "acme"}})},
         {zarn_tool("add_commitment",
                   {{"items", {{{"text", "Send Ana the pricing deck"}, {"kind", "Commitment"}, {"co", "acme"}}}}})},
         {zarn_tool("open_screen", {{"view", "calendar"}, {"date", "2026-12-15"}})},
         {{{"text", "Filed and opened."}}}}}});
  room.use_model(model.port());

  HeadlessSession host(room.host_env(tools, {"TZ=UTC"}));
  put_connected_account(host);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "companies"},
                                    {"doc", {{"id", "acme"}, {"name", "Acme"}, {"short", "Acme"}}}})["ok"]);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc", {{"id", "quenby"}, {"name", "Quenby"}, {"base", "coordinator"},
                                             {"service", "Coordinator"}, {"accountId", "ai-1"},
                                             {"status", "running"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "quenby"}});
  ASSERT_TRUE(started["ok"]) << started;
  std::string run_id = started["value"];

  json state = state_after_runs(host, std::chrono::seconds(120));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], run_id);
  ASSERT_EQ(run["status"], "ok") << run.dump(2);
  EXPECT_EQ(run["summary"], "Filed and opened.");

  ASSERT_EQ(state["proposals"].size(), 1u) << state["proposals"].dump(2);
  json proposal = state["proposals"][0];
  EXPECT_EQ(proposal["text"], "Move the Acme review to Thursday?");
  EXPECT_EQ(proposal["agentId"], "quenby");
  EXPECT_EQ(proposal["agent"], "Quenby");
  EXPECT_EQ(proposal["co"], "acme");
  EXPECT_EQ(proposal["status"], "open");

  ASSERT_EQ(state["commitments"].size(), 1u);
  EXPECT_EQ(state["commitments"][0]["text"], "Send Ana the pricing deck");
  EXPECT_EQ(state["commitments"][0]["status"], "confirmed");

  json nav = state["settings"]["ui_nav"];
  EXPECT_EQ(nav["view"], "calendar");
  EXPECT_EQ(nav["params"], json({{"date", "2026-12-15"}}));
  EXPECT_TRUE(nav["at"].is_number());

  // The model saw the server's own answers as tool results.
  std::string seen;
  for (const auto& r : model.requests()) seen += r["body"]["messages"].dump();
  EXPECT_NE(seen.find("\\\"companies\\\""), std::string::npos) << "no overview in the tool results";
  EXPECT_NE(seen.find("\\\"duplicate\\\":false"), std::string::npos);

  // The run's steps name the tools as the run log shows them.
  std::string steps = run["log"].dump();
  for (const char* label : {"Zarn · get overview", "Zarn · create proposal", "Zarn · add commitment", "Zarn · open screen"})
    EXPECT_NE(steps.find(label), std::string::npos) << label << " in " << steps;

  host.finish();
  EXPECT_TRUE(eventually([&] { return testing::live_processes_mentioning(run_id) == 0; }))
      << "agent processes left behind";
}

// A company's agent through the real agent tool is an untrusted caller: it reads
// nothing of another company, even inside a card's text, and cannot write for it.
TEST(RealToolServer, CompanyAgentRunStaysInsideItsCompany) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry mcp.real_agent (label slow)";

  RealAgentRoom room;
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{zarn_tool("get_overview", {{"date", "2026-12-15"}})},
         {zarn_tool("create_proposal", {{"text", "Move the Globex board call?"}, {"co", "globex"}})},
         {zarn_tool("create_proposal", {{"text", "Block time for the Acme deck?"}})},
         {{{"text", "Done."}}}}}});
  room.use_model(model.port());

  HeadlessSession host(room.host_env(tools, {"TZ=UTC"}));
  put_connected_account(host);
  for (const char* co : {"acme", "globex"})
    ASSERT_TRUE(host.call("put_doc", {{"collection", "companies"}, {"doc", {{"id", co}, {"name", co}, {"short", co}}}})["ok"]);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "proposals"},
                                    {"doc", {{"id", "pr-globex"}, {"co", "globex"}, {"status", "open"},
                                             {"text", "Globex secret merger sync needs a room"}}}})["ok"]);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc", {{"id", "commit-acme"}, {"name", "Acme commitments"}, {"base", "commit"},
                                             {"service", "Commitments"}, {"co", "acme"}, {"accountId", "ai-1"},
                                             {"status", "running"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "commit-acme"}});
  ASSERT_TRUE(started["ok"]) << started;

  json state = state_after_runs(host, std::chrono::seconds(120));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], started["value"].get<std::string>());
  ASSERT_EQ(run["status"], "ok") << run.dump(2);

  // What the tool server wrote, get_state reads back: one card, of Acme, and the Globex card untouched.
  std::vector<std::string> texts;
  for (const auto& p : state["proposals"]) texts.push_back(p.value("text", "") + " @" + p.value("co", ""));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Block time for the Acme deck? @acme",
                                             "Globex secret merger sync needs a room @globex"}));

  // The model saw none of Globex's card, and the write for Globex came back refused.
  std::string seen;
  for (const auto& r : model.requests()) seen += r["body"]["messages"].dump();
  EXPECT_EQ(seen.find("merger"), std::string::npos) << "another company's card reached the agent";
  EXPECT_NE(seen.find("cannot write for globex"), std::string::npos) << seen;
  host.finish();
}

}  // namespace
}  // namespace zarn
