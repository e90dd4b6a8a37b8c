#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "agents/headless_session.h"
#include "agents/run_fixture.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::HeadlessSession;
using testing::source_path;
using testing::TempDir;

constexpr const char* kLost = "I lost my session. Send that again and I'll start a fresh one.";

// The chat through the host, with the scripted agent tool playing the given
// scenario for the chief of staff.
struct HeadlessChat {
  TempDir d;
  std::unique_ptr<HeadlessSession> host;

  HeadlessChat(const json& scenario, const std::string& timings) {
    std::filesystem::create_directories(d.path() / "fake" / "scenarios");
    std::ofstream(d.path() / "fake" / "scenarios" / "quenby.json") << scenario.dump();
    host = std::make_unique<HeadlessSession>(std::vector<std::string>{
        "ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent",
        "ZDX_TEST_HOLD_SCHEDULER=1", "ZDX_TEST_TIMINGS=" + timings,
        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()});
    EXPECT_TRUE(host->call("put_doc", {{"collection", "ai_accounts"},
                                       {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
    EXPECT_TRUE(host->call("put_doc", {{"collection", "agents"},
                                       {"doc", {{"id", "quenby"}, {"base", "coordinator"}, {"accountId", "ai-1"}}}})["ok"]);
  }

  std::vector<std::string> replies() {
    std::vector<std::string> out;
    json state = host->state();
    for (const auto& m : state["messages"])
      if (m.value("from", "") == "quenby") out.push_back(m.value("text", ""));
    return out;
  }
  json typing() { return host->state()["settings"]["quenby"].value("typing", json()); }

  // The pid of the one session the tool logged, once it logged what it waited for.
  int session_pid(const std::string& event) {
    int pid = 0;
    eventually([&] {
      if (!std::filesystem::exists(d.path() / "fake" / "log")) return false;
      for (const auto& e : std::filesystem::directory_iterator(d.path() / "fake" / "log")) {
        std::vector<json> lines;
        try {
          lines = testing::read_json_lines(e.path());
        } catch (const json::exception&) {
          return false;  // a line half written
        }
        for (const auto& line : lines)
          if (line["ev"] == event) pid = lines[0]["pid"];
      }
      return pid != 0;
    });
    return pid;
  }
};

// A session that stops reading its input takes nothing of a message beyond
// the pipe's buffer; the app answers at once all the same, and the session
// is ended as lost.
TEST(HeadlessQuenby, ASessionThatStopsReadingEndsAsLostAndTheAppKeepsAnswering) {
  HeadlessChat chat({{"turns", {{{{"stop_reading", true}}}}}}, "watchdog_ms=50,silence_ms=600000,input_ms=1000");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  int pid = chat.session_pid("stopped reading");
  ASSERT_GT(pid, 0);
  // Should the host hang, the wedged tool must not outlive the test.
  std::shared_ptr<void> end_tool(nullptr, [pid](void*) {
    if (!testing::has_ended(pid)) ::kill(pid, SIGKILL);
  });

  json sent = chat.host->call_within(std::chrono::seconds(20), "send_to_quenby",
                                     {{"text", std::string(1 << 20, 'y')}});
  ASSERT_EQ(sent["ok"], true) << sent;
  json state = chat.host->call_within(std::chrono::seconds(20), "get_state");
  EXPECT_EQ(state["ok"], true);
  EXPECT_EQ(chat.host->call_within(std::chrono::seconds(20), "run_agent", {{"id", "nobody"}})["error"],
            "no agent nobody");

  EXPECT_TRUE(eventually([&] { return chat.replies() == std::vector<std::string>{kLost}; },
                         std::chrono::seconds(20)))
      << json(chat.replies()).dump();
  EXPECT_EQ(chat.typing(), false);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(pid); })) << "the wedged session is gone";
}

// The runs' silence rule holds for the chat: a session that owes an answer
// and prints nothing is ended as lost and the typing flag goes down.
TEST(HeadlessQuenby, ASilentSessionEndsAsLost) {
  HeadlessChat chat({{"turns", {{{{"sleep_ms", 600000}}}}}}, "watchdog_ms=50,silence_ms=5000");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  EXPECT_EQ(chat.typing(), true);
  int pid = chat.session_pid("stdin");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(eventually([&] { return chat.replies() == std::vector<std::string>{kLost}; },
                         std::chrono::seconds(30)))
      << json(chat.replies()).dump();
  EXPECT_EQ(chat.typing(), false);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(pid); }));
}

}  // namespace
}  // namespace zarn
