#include <gtest/gtest.h>

#include "headless_session.h"
#include "run_fixture.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::run_ended;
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
        return state["running"].empty() && run_ended(state);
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

// A huge text block is kept only by its start, in the step and in the
// summary it becomes, so it never travels whole with the run document.
TEST(AgentRunsHeadless, HugeTextStepsAreCut) {
  TempDir d;
  std::filesystem::create_directories(d.path() / "fake" / "scenarios");
  std::ofstream(d.path() / "fake" / "scenarios" / "talker.json")
      << R"({"turns": [[{"big_text": 8000000}, {"result": {"subtype": "success", "is_error": false}}]]})";
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
                        "ZDX_TEST_LOGIN_SHELL=/nonexistent", "ZDX_TEST_HOLD_SCHEDULER=1",
                        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()});
  ASSERT_TRUE(host.call("put_doc", {{"collection", "ai_accounts"},
                                    {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc", {{"id", "talker"}, {"base", "blank"}, {"accountId", "ai-1"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "talker"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state;
  ASSERT_TRUE(eventually([&] {
    state = host.state();
    return run_ended(state);
  }));
  json run = find_by_id(state["runs"], started["value"]);
  ASSERT_EQ(run["status"], "ok") << run["summary"].dump().substr(0, 200);
  const std::string note = "… (cut here: the whole text was 8000000 bytes)";
  json text_step;
  for (const auto& step : run["log"])
    if (step["kind"] == "text") text_step = step;
  ASSERT_TRUE(text_step.is_object()) << run["log"].dump().substr(0, 500);
  for (const std::string& shown : {text_step["text"].get<std::string>(), run["summary"].get<std::string>()}) {
    EXPECT_LT(shown.size(), 20000u);
    EXPECT_EQ(shown.substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(shown.substr(shown.size() - note.size()), note);
  }
  EXPECT_LT(state.dump().size(), 100000u);
}

// Error sentences quote outside input whole, with its control characters
// shown rather than acted on (a NUL used to cut the sentence short).
TEST(AgentRunsHeadless, ErrorSentencesShowQuotedInputWhole) {
  TempDir d;
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent"});
  const std::string nul("attention\0zzz", 13);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc", {{"id", "attention"}, {"name", "Tab\tname\x1b[2J"}}}})["ok"]);
  struct Case {
    std::string cmd;
    json args;
    std::string error;
  } cases[] = {
      {"run_agent", {{"id", nul}}, "no agent attention\\u0000zzz"},
      {"run_agent", {{"id", "a\u0085b\x7f"}}, "no agent a\\u0085b\\u007f"},
      {"patch_doc", {{"collection", "agents"}, {"id", nul}, {"patch", json::object()}},
       "no agents document attention\\u0000zzz"},
      {"run_agent", {{"id", "attention"}},
       "Tab\\u0009name\\u001b[2J has no account yet — pick one in the agent builder"},
      {std::string("get_state\0x", 11), json::object(), "command get_state\\u0000x not found"},
  };
  for (const auto& c : cases) {
    json answer = host.call(c.cmd, c.args);
    EXPECT_EQ(answer["ok"], false) << c.cmd;
    EXPECT_EQ(answer["error"], c.error) << c.cmd;
  }
  EXPECT_EQ(find_by_id(host.state()["agents"], "attention")["lastError"], cases[3].error);
}

}  // namespace
}  // namespace zarn
