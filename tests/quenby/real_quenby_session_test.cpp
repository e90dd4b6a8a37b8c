#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>

#include "agents/headless_session.h"
#include "agents/model_standin.h"
#include "agents/real_agent_room.h"
#include "agents/run_fixture.h"
#include "runtime/quenby_session.h"
#include "store/records.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::source_path;

// Returns the pid of the live chat session's child process, or -1 when there is no session.
// Reading under quenby_mutex keeps the session pointer from changing while it is dereferenced.
pid_t session_pid(AgentSupervisor& sup) {
  std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
  return sup.quenby_session ? sup.quenby_session->child->process->pid() : -1;
}

// The chat against the real agent tool: one process for two messages in a
// row, and a fresh one when the account changes.
TEST(RealQuenbySession, OneProcessPerConfiguration) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  // Without the tool directory the test is skipped, so ordinary runs never start the real tool.
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry quenby.real_session (label slow)";

  testing::RunFixture f;
  testing::ModelStandIn model(
      f.fake_home.path(),
      {{"turns", {{{{"text", "First answer."}}}, {{{"text", "Second answer."}}}}}});
  // The tool directory comes first on the search path, so the real tool is found before anything
  // under /usr/bin or /bin.
  f.ctx.search_path = std::string(tools) + ":/usr/bin:/bin";
  // The child's environment: a fake home, the stub tool server, switches that turn off
  // nonessential traffic, updates and retries, and a key whose text says it must not reach the
  // tool.
  f.ctx.base_env = {"PATH=/usr/bin:/bin",
                    "HOME=" + (f.fake_home.path() / "home").string(),
                    "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1",
                    "DISABLE_AUTOUPDATER=1",
                    "CLAUDE_CODE_MAX_RETRIES=0",
                    "ANTHROPIC_API_KEY=must-not-reach-the-tool"};
  auto& store = *f.t.app.store;
  auto& sup = *f.t.app.supervisor;
  // A second connected account, ai-2, for the switch later in the test.
  put_doc_row(store, kAiAccounts,
              {{"id", "ai-2"},
               {"provider", "claude"},
               {"label", "Claude · Home"},
               {"status", "connected"}});
  for (const char* id : {"ai-1", "ai-2"}) {
    auto dir = f.t.dir.path() / "accounts" / id;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "settings.json") << json{
        {"env",
         {{"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + std::to_string(model.port())},
          {"ANTHROPIC_API_KEY", "test"}}}}.dump();
  }
  f.add_agent("quenby", "coordinator", {{"name", "Quenby"}});
  // Texts of every stored message from quenby, in the order list_docs returns them.
  auto replies = [&] {
    std::vector<std::string> out;
    for (const auto& m : list_docs(store, kMessages))
      if (m.value("from", "") == "quenby") out.push_back(m.value("text", ""));
    return out;
  };
  auto send = [&](const std::string& text) {
    auto r = testing::call(f.t.app, "send_to_quenby", {{"text", text}});
    ASSERT_TRUE(r.ok) << r.error;
  };
  // Polls for up to 90 seconds until at least n replies exist.
  auto wait_replies = [&](size_t n) {
    return eventually([&] { return replies().size() >= n; }, std::chrono::seconds(90));
  };

  send("Good morning");
  ASSERT_TRUE(wait_replies(1)) << "no first reply";
  // The pid after the first reply is kept so the second turn can be checked against it.
  pid_t first = session_pid(sup);
  send("And then?");
  ASSERT_TRUE(wait_replies(2)) << "no second reply";
  EXPECT_EQ(session_pid(sup), first) << "the same process answered both";
  EXPECT_EQ(replies(), (std::vector<std::string>{"First answer.", "Second answer."}));
  auto turns = model.requests();
  ASSERT_EQ(turns.size(), 2u);
  // The second request must carry the first exchange as well: the question, the answer and the new
  // question make at least three messages, which shows the same conversation went on.
  EXPECT_GE(turns[1]["body"]["messages"].size(), 3u)
      << "the second question came with the first exchange";
  EXPECT_NE(turns[1]["body"].dump().find("First answer."), std::string::npos);
  // Once the turn ends, the quenby setting goes back to exactly {"typing": false}.
  EXPECT_TRUE(eventually([&] {
    return get_setting(store, setting_key::quenby) == json({{"typing", false}});
  }));

  // Moving the agent to another account changes its configuration, and that must start a fresh
  // process.
  patch_doc_merge(store, kAgents, "quenby", {{"accountId", "ai-2"}});
  send("New account, new start");
  ASSERT_TRUE(wait_replies(3));
  pid_t second = session_pid(sup);
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(first); })) << "the old process is gone";
  // The third reply is the first scripted text again rather than a continuation, which is taken as
  // the mark of a new conversation.
  EXPECT_EQ(replies()[2], "First answer.") << "a new conversation";

  // Restarting the session must end the second process too, so no child outlives the test.
  restart_quenby_session(sup);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(second); }));
}

// The runs' silence rule for the chat, through the host: with the model hung
// the real tool prints nothing, and the session ends as lost instead of
// showing the typing flag for good.
TEST(RealQuenbySession, AHungModelEndsTheSessionAsLost) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry quenby.real_session (label slow)";

  testing::RealAgentRoom room;
  // A single scripted turn that hangs: the tool reaches the model but never gets an answer, so it
  // prints nothing.
  testing::ModelStandIn model(room.dir.path(), {{"turns", {{{"hang", true}}}}});
  room.use_model(model.port());
  // Well above the time the tool needs to start and reach the model on a busy machine.
  testing::HeadlessSession host(room.host_env(
      tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
              "ZDX_TEST_HOLD_SCHEDULER=1", "ZDX_TEST_TIMINGS=watchdog_ms=100,silence_ms=10000"}));
  testing::put_connected_account(host);
  // The coordinator agent is written through the host's put_doc command and tied to account ai-1.
  ASSERT_TRUE(host.call(
      "put_doc",
      {{"collection", "agents"},
       {"doc", {{"id", "quenby"}, {"base", "coordinator"}, {"accountId", "ai-1"}}}})["ok"]);
  ASSERT_TRUE(host.call("send_to_quenby", {{"text", "Good morning"}})["ok"]);
  auto typing = [&] { return host.state()["settings"]["quenby"].value("typing", json()); };
  // Right after the send, the typing flag is on.
  EXPECT_EQ(typing(), true);
  // The test waits until the tool has actually made a request, so the silence counted afterwards
  // comes from the hung model and not from startup.
  ASSERT_TRUE(eventually([&] { return !model.requests().empty(); }, std::chrono::seconds(60)))
      << "the tool never reached the model";

  // Same collection of quenby texts as in the first test, but read from the host's state.
  auto replies = [&] {
    std::vector<std::string> out;
    json state = host.state();
    for (const auto& m : state["messages"])
      if (m.value("from", "") == "quenby") out.push_back(m.value("text", ""));
    return out;
  };
  // Within 60 seconds the only quenby message must be the lost-session text. With silence_ms at
  // 10000, that leaves room for the silence limit to fire.
  EXPECT_TRUE(eventually(
      [&] {
        return replies() == std::vector<std::string>{
                                "I lost my session. Send that again and I'll start a fresh one."};
      },
      std::chrono::seconds(60)))
      << json(replies()).dump();
  // The typing flag is cleared together with the lost message.
  EXPECT_EQ(typing(), false);
  host.finish();
}

// The real tool's answer of many tool steps, on a disk that refuses the end
// of typing for a while: the reply keeps the last 80 steps, each one asked
// for and allowed, and typing ends once the disk takes it.
TEST(RealQuenbySession, AnAnswerOfManyStepsOnAFullDisk) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry quenby.real_session (label slow)";

  testing::RealAgentRoom room;
  json calls = json::array();
  // 100 calls to one tool, each with its own date from "day 1" to "day 100", so the step kept last
  // can be told apart from the others.
  for (int i = 1; i <= 100; ++i)
    calls.push_back({{"tool_use",
                      {{"name", "mcp__zarn__get_overview"},
                       {"input", {{"date", "day " + std::to_string(i)}}}}}});
  // Turn one asks for all 100 tool uses at once, and turn two answers "Done."
  testing::ModelStandIn model(room.dir.path(), {{"turns", {calls, {{{"text", "Done."}}}}}});
  room.use_model(model.port());
  testing::HeadlessSession host(
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                            "ZDX_TEST_HOLD_SCHEDULER=1", "ZDX_TEST_TIMINGS=watchdog_ms=100"}));
  testing::put_connected_account(host);
  ASSERT_TRUE(host.call(
      "put_doc",
      {{"collection", "agents"},
       {"doc", {{"id", "quenby"}, {"base", "coordinator"}, {"accountId", "ai-1"}}}})["ok"]);
  // Shell prefix for the sqlite3 command-line tool on the host's database file. The 5000 ms busy
  // timeout lets it wait while the host holds the lock.
  const std::string sqlite =
      "sqlite3 -cmd '.timeout 5000' '" + (room.data / "zdx.sqlite3").string() + "' ";
  // The trigger aborts any insert into settings that writes quenby with typing 0, so the end of
  // typing fails as if the disk were full. Every other write, the reply included, still goes
  // through.
  testing::run_shell(
      sqlite +
      "\"CREATE TRIGGER full BEFORE INSERT ON settings WHEN NEW.key = 'quenby' AND "
      "json_extract(NEW.json, '$.typing') = 0 BEGIN SELECT RAISE(ABORT, 'disk full'); END;\"");
  ASSERT_TRUE(host.call("send_to_quenby", {{"text", "Go through my days"}})["ok"]);
  json reply;
  // Keeps the last quenby message seen and waits up to 120 seconds for one to exist.
  ASSERT_TRUE(eventually(
      [&] {
        json state = host.state();
        for (const auto& m : state["messages"])
          if (m.value("from", "") == "quenby") reply = m;
        return reply.is_object();
      },
      std::chrono::seconds(120)));
  EXPECT_EQ(reply["text"], "Done.");
  // Only 80 of the 100 steps are kept, and the last one is the 100th call, so the 20 that are
  // dropped are the oldest.
  ASSERT_EQ(reply["steps"].size(), 80u) << reply["steps"].dump().substr(0, 300);
  // The step text is the readable form of mcp__zarn__get_overview, and its detail is the call's
  // date input.
  EXPECT_EQ(reply["steps"].back()["text"], "Zarn · get overview");
  EXPECT_EQ(reply["steps"].back()["detail"], "day 100");
  auto turns = model.requests();
  ASSERT_GE(turns.size(), 2u);
  // No tool result in the second request is marked as an error, so every tool use was allowed.
  EXPECT_EQ(turns[1]["body"].dump().find("is_error\":true"), std::string::npos)
      << "a tool use was refused";
  auto typing = [&] { return host.state()["settings"]["quenby"].value("typing", json()); };
  // While the trigger stands, typing stays true even though the reply is stored.
  EXPECT_EQ(typing(), true);
  // Once the trigger is dropped, typing must turn false without any new message, so the idle write
  // is tried again until it succeeds.
  testing::run_shell(sqlite + "\"DROP TRIGGER full;\"");
  EXPECT_TRUE(eventually([&] { return typing() == false; }));
  host.finish();
}

}  // namespace
}  // namespace zarn
