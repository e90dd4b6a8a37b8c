#include <gtest/gtest.h>

#include "headless_session.h"
#include "run_fixture.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::source_path;
using testing::TempDir;

// The desktop's way in: run_agent through the host, with its own start-up,
// the login search path and the test-build limits from the environment.
TEST(AgentRunsHeadless, RunAgentShowsAsRunningThenFinishes) {
  TempDir d;
  std::filesystem::create_directories(d.path() / "fake" / "scenarios");
  std::ofstream(d.path() / "fake" / "scenarios" / "slow.json")
      << R"({"turns": [[{"text": "working"}, {"sleep_ms": 20000}]]})";
  // A relative ZDX_HOME: the tool, which runs in the agent room, still gets absolute paths.
  HeadlessSession host({"ZDX_HOME=data", "HOME=" + d.path().string(),
                        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
                        "ZDX_TEST_LOGIN_SHELL=/nonexistent", "ZDX_TEST_TIMINGS=watchdog_ms=50,silence_ms=1500",
                        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()},
                       d.path());
  ASSERT_TRUE(host.call("put_doc", {{"collection", "ai_accounts"},
                                    {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  for (const char* id : {"quick", "slow"})
    ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                      {"doc", {{"id", id}, {"base", "blank"}, {"accountId", "ai-1"}}}})["ok"]);

  json quick = host.call("run_agent", {{"id", "quick"}, {"reason", "the test"}});
  ASSERT_TRUE(quick["ok"]) << quick;
  json slow = host.call("run_agent", {{"id", "slow"}});
  ASSERT_TRUE(slow["ok"]) << slow;
  EXPECT_NE(host.state()["running"].size(), 0u);

  json state;
  ASSERT_TRUE(eventually(
      [&] {
        state = host.state();
        // The run leaves the live list, then its agent is freed: wait for both.
        return state["running"].empty() && find_by_id(state["agents"], "slow")["busy"] == false;
      },
      std::chrono::seconds(30)));
  json quick_run = find_by_id(state["runs"], quick["value"]);
  EXPECT_EQ(quick_run["status"], "ok");
  EXPECT_EQ(quick_run["summary"], "All quiet.");
  EXPECT_EQ(quick_run["reason"], "the test");
  json slow_run = find_by_id(state["runs"], slow["value"]);
  EXPECT_EQ(slow_run["status"], "error");
  EXPECT_EQ(slow_run["summary"], "Stopped: no progress for 6 minutes");
  EXPECT_EQ(find_by_id(state["agents"], "slow")["busy"], false);
  auto log = testing::read_json_lines(d.path() / "fake" / "log" / (quick["value"].get<std::string>() + ".jsonl"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0]["mcpConfig"]["mcpServers"]["zarn"]["env"]["ZDX_DB"], (d.path() / "data" / "zdx.sqlite3").string());
  EXPECT_EQ(log[0]["env"]["CLAUDE_CONFIG_DIR"], (d.path() / "data" / "accounts" / "ai-1").string());
  EXPECT_EQ(log[0]["cwd"], (d.path() / "data" / "rooms" / "quick").string());
  host.finish();
  EXPECT_EQ(testing::live_processes_mentioning(slow["value"]), 0);
}

}  // namespace
}  // namespace zarn
