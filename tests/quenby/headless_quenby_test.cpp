#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <regex>
#include <set>
#include <thread>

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
        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
        "ZDX_TEST_LOGIN_SHELL=/nonexistent", "ZDX_TEST_HOLD_SCHEDULER=1",
        "ZDX_TEST_TIMINGS=" + timings,
        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()});
    EXPECT_TRUE(host->call(
        "put_doc",
        {{"collection", "ai_accounts"},
         {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
    EXPECT_TRUE(host->call(
        "put_doc",
        {{"collection", "agents"},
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
  HeadlessChat chat({{"turns", {{{{"stop_reading", true}}}}}},
                    "watchdog_ms=50,silence_ms=600000,input_ms=1000");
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
  EXPECT_EQ(
      chat.host->call_within(std::chrono::seconds(20), "run_agent", {{"id", "nobody"}})["error"],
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

// Messages sent back to back share their milliseconds: every one is kept, each
// under an id of the usual shape that names its own millisecond.
TEST(HeadlessQuenby, MessagesOfOneMillisecondAreAllKept) {
  HeadlessChat chat(json::object(), "watchdog_ms=50");
  // No account: every message gets its "I can't start yet" reply at once.
  ASSERT_TRUE(chat.host->call(
      "put_doc",
      {{"collection", "agents"}, {"doc", {{"id", "quenby"}, {"base", "coordinator"}}}})["ok"]);
  constexpr int kMessages = 300;
  std::vector<json> args;
  for (int i = 0; i < kMessages; ++i) args.push_back({{"text", "note " + std::to_string(i)}});
  for (const auto& answer : chat.host->calls("send_to_quenby", args))
    ASSERT_EQ(answer["ok"], true) << answer;

  std::set<std::string> texts, ids;
  int replies = 0;
  const std::regex shape("m([0-9]+)([uq])");
  json state = chat.host->state();
  for (const auto& m : state["messages"]) {
    std::string id = m.value("id", "");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(id, parts, shape)) << id;
    EXPECT_EQ(m["sort"], std::stoll(parts[1].str())) << id;
    EXPECT_EQ(parts[2].str(), m["from"] == "user" ? "u" : "q") << id;
    ids.insert(id);
    if (m["from"] == "user")
      texts.insert(m.value("text", ""));
    else
      ++replies;
  }
  EXPECT_EQ(texts.size(), static_cast<size_t>(kMessages));
  EXPECT_EQ(replies, kMessages);
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kMessages));
}

// A session whose input queue fills is dropped and its process ended: the
// next message starts a new one alone, not one beside the old.
TEST(HeadlessQuenby, ASessionDroppedForAFullQueueIsEnded) {
  HeadlessChat chat({{"turns", {{{{"stop_reading", true}}}}}},
                    "watchdog_ms=50,silence_ms=600000,input_ms=600000,input_kb=512");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  int pid = chat.session_pid("stopped reading");
  ASSERT_GT(pid, 0);
  std::shared_ptr<void> end_tool(nullptr, [pid](void*) {
    if (!testing::has_ended(pid)) ::kill(pid, SIGKILL);
  });
  // A message counts against the 512 KiB of the queue until it is written
  // whole: the second of these finds the queue full.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(chat.host->call_within(std::chrono::seconds(20), "send_to_quenby",
                                     {{"text", std::string(300 << 10, 'y')}})["ok"],
              true);
  EXPECT_TRUE(eventually([&] { return chat.replies() == std::vector<std::string>{kLost}; },
                         std::chrono::seconds(20)))
      << json(chat.replies()).dump();
  EXPECT_EQ(chat.typing(), false);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(pid); }))
      << "the dropped session still runs";
}

// A disk that refuses the end of typing when the answer comes does not leave
// "typing" up for good: once the disk takes it again, typing ends.
TEST(HeadlessQuenby, TypingEndsOnceAFullDiskTakesItAgain) {
  HeadlessChat chat(
      {{"turns",
        {{{{"text", "Hi."}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "Hi."}}}}}}}},
      "watchdog_ms=50,silence_ms=600000");
  auto db = (chat.d.path() / "data" / "zdx.sqlite3").string();
  testing::run_shell("sqlite3 -cmd '.timeout 5000' '" + db +
                     "' \"CREATE TRIGGER full BEFORE INSERT ON settings WHEN NEW.key = 'quenby' "
                     "AND json_extract(NEW.json, '$.typing') = 0 BEGIN SELECT RAISE(ABORT, "
                     "'database or disk is full'); END;\"");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  ASSERT_TRUE(eventually([&] { return chat.replies() == std::vector<std::string>{"Hi."}; }))
      << json(chat.replies()).dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(chat.typing(), true) << "the full disk took the end of typing";
  testing::run_shell("sqlite3 -cmd '.timeout 5000' '" + db + "' \"DROP TRIGGER full;\"");
  EXPECT_TRUE(eventually([&] { return chat.typing() == false; }));
}

// An answer of many tool steps keeps and writes only the last of them, so
// each step costs the same however many came before.
TEST(HeadlessQuenby, AnAnswerKeepsOnlyItsLastSteps) {
  const json tool_line = {{"type", "assistant"},
                          {"message",
                           {{"content",
                             {{{"type", "tool_use"},
                               {"id", "t"},
                               {"name", "mcp__zarn__get_overview"},
                               {"input", {{"date", "2026-12-15"}}}}}}}}};
  HeadlessChat chat(
      {{"turns",
        {{{{"flood", {{"count", 1000}, {"line", tool_line}}}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "Done."}}}}}}}},
      "watchdog_ms=50,silence_ms=600000");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  json reply;
  ASSERT_TRUE(eventually(
      [&] {
        json state = chat.host->state();
        for (const auto& m : state["messages"])
          if (m.value("from", "") == "quenby") reply = m;
        return reply.is_object();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(reply["text"], "Done.");
  ASSERT_EQ(reply["steps"].size(), 80u);
  EXPECT_EQ(reply["steps"].back()["text"], "Zarn · get overview");
  EXPECT_EQ(reply["steps"].back()["detail"], "2026-12-15");
  EXPECT_EQ(chat.typing(), false);
}

// The chat reads lines holding numbers beyond a double too: the permission
// request is answered and the answer comes.
TEST(HeadlessQuenby, NumbersBeyondADoubleAreRead) {
  const std::string ask =
      R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool",)"
      R"("tool_name":"mcp__zarn__get_overview","input":{"n":1e400}}})";
  HeadlessChat chat(
      {{"turns",
        {{{{"ask_raw", {{"id", "r1"}, {"line", ask}}}, {"expect", "allow"}},
          {{"raw",
            R"({"type":"result","subtype":"success","result":"Hi.","total_cost_usd":1e400})"}}}}}},
      "watchdog_ms=50,silence_ms=600000");
  ASSERT_TRUE(chat.host->call("send_to_quenby", {{"text", "hello"}})["ok"]);
  EXPECT_TRUE(eventually([&] { return chat.replies() == std::vector<std::string>{"Hi."}; }))
      << json(chat.replies()).dump();
  EXPECT_EQ(chat.typing(), false);
}

}  // namespace
}  // namespace zarn
