/*
 * Tests of the chief-of-staff chat session, driven through the app's send_to_quenby call. A fake
 * agent tool plays scripted turns and logs each process's stdin into its own log file. The tests
 * read replies from the messages collection and the live state from the quenby setting.
 * QuenbyFixture gives each test a private copy of the tool server script, so a test can change its
 * modification time, and it tracks session logs in the order they appear. The last test builds
 * QuenbySession objects by hand from spawned children and runs read_quenby_output on them
 * directly, to show that a reader of an older session cannot disturb the installed one.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "agents/run_fixture.h"
#include "records/workspace_fixture.h"
#include "runtime/quenby_key.h"
#include "runtime/quenby_session.h"
#include "store/records.h"

namespace zarn {
namespace {

using testing::eventually;

// One scripted turn step: a successful result event whose result field carries the given text,
// which the session posts as the answer.
json result_ok(const std::string& text) {
  return {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", text}}}};
}

// Only positive pids are checked with has_ended, so a zero pid read from a log counts as dead
// rather than being probed.
bool pid_alive(int pid) { return pid > 0 && !testing::has_ended(pid); }

// The chief of staff on a connected Claude account, the fake agent tool, and
// a tool server script of its own whose time the tests may change.
struct QuenbyFixture : testing::RunFixture {
  // The copy sits in this fixture's fake home, so touching its modification time changes only this
  // test's session key.
  std::filesystem::path script = fake_home.path() / "server.mjs";

  QuenbyFixture() {
    std::filesystem::copy_file(testing::source_path("tests/fakes/mcp-stub.mjs"), script);
    // Entries are matched by prefix (rfind at position 0), and only the ZDX_MCP_SERVER entry is
    // repointed to the copy.
    for (auto& entry : ctx.base_env)
      if (entry.rfind("ZDX_MCP_SERVER=", 0) == 0) entry = "ZDX_MCP_SERVER=" + script.string();
    // The stale lastError lets a test check that a successful answer clears it.
    add_agent("quenby", "coordinator", {{"name", "Quenby"}, {"lastError", "old"}});
  }

  // Ends any running session so its process and threads do not outlive the test, then waits until
  // typing is anything but true, so the reader's final write lands before the store goes away.
  ~QuenbyFixture() {
    restart_quenby_session(*t.app.supervisor);
    EXPECT_TRUE(eventually([&] { return typing() != json(true); }));
  }

  // The call must succeed and return a null value; any error text is shown on failure.
  void send(const std::string& text) {
    auto r = testing::call(t.app, "send_to_quenby", {{"text", text}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.value.is_null());
  }

  // Filters the stored messages by sender: "user" for what was sent, "quenby" for the answers.
  std::vector<json> chat(const std::string& from) {
    std::vector<json> out;
    for (const auto& m : list_docs(*t.app.store, kMessages))
      if (m.value("from", "") == from) out.push_back(m);
    return out;
  }
  // A reply without text shows as "?", which keeps it distinct from a reply whose text is empty.
  std::vector<std::string> replies() {
    std::vector<std::string> out;
    for (const auto& m : chat("quenby")) out.push_back(m.value("text", "?"));
    return out;
  }
  // Uses at least n, not exactly n, so an extra reply does not make the wait run until its
  // timeout.
  bool replies_reach(size_t n) {
    return eventually([&] { return chat("quenby").size() >= n; });
  }

  // Gives null when the setting or its typing field is absent, which differs from false; the tests
  // compare against json(true) or json(false).
  json typing() {
    auto setting = get_setting(*t.app.store, setting_key::quenby);
    return setting ? setting->value("typing", json()) : json();
  }

  // The sessions' logs in the order they appeared: each holds one process.
  std::vector<std::string> seen;
  // Each call adds at most one newly appeared "quenby-" log to seen, because two new logs at once
  // could not be ordered from directory iteration. It then rereads every seen log, so indexes stay
  // stable: after a key change, logs[0] is the first process and logs[1] the second.
  std::vector<std::vector<json>> sessions() {
    std::vector<std::string> fresh;
    if (std::filesystem::exists(fake_home.path() / "log"))
      for (const auto& e : std::filesystem::directory_iterator(fake_home.path() / "log")) {
        std::string name = e.path().filename().string();
        if (name.rfind("quenby-", 0) == 0 &&
            std::find(seen.begin(), seen.end(), name) == seen.end())
          fresh.push_back(name);
      }
    EXPECT_LE(fresh.size(), 1u) << "look after each new session";
    seen.insert(seen.end(), fresh.begin(), fresh.end());
    std::vector<std::vector<json>> out;
    for (const auto& name : seen)
      out.push_back(testing::read_json_lines(fake_home.path() / "log" / name));
    return out;
  }
  // Gives the type of each stdin line the tool logged. For example, two chat messages give
  // {"user","user"}, and permission answers appear as "control_response".
  static std::vector<std::string> user_lines(const std::vector<json>& log) {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e["ev"] == "stdin") out.push_back(json::parse(e["line"].get<std::string>())["type"]);
    return out;
  }
};

TEST(QuenbySession, TwoMessagesGoToOneProcessAndANewKeyReplacesIt) {
  QuenbyFixture f;
  f.scenario("quenby", {{"turns",
                         {{{{"text", "Thinking."}}, result_ok("Morning!")},
                          {{{"text", "Second."}}, result_ok("Again!")}}}});
  // The surrounding spaces are trimmed before storing, as the check on users[0] shows.
  f.send("  hello  ");
  ASSERT_TRUE(f.replies_reach(1));
  f.send("and again");
  ASSERT_TRUE(f.replies_reach(2));
  EXPECT_EQ(f.replies(), (std::vector<std::string>{"Morning!", "Again!"}));
  auto users = f.chat("user");
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0]["text"], "hello");
  auto logs = f.sessions();
  ASSERT_EQ(logs.size(), 1u) << "one process answered both";
  // Both messages arrived on the stdin of the same single process.
  EXPECT_EQ(QuenbyFixture::user_lines(logs[0]), (std::vector<std::string>{"user", "user"}));
  EXPECT_TRUE(eventually([&] { return f.typing() == json(false); }));
  // The successful answer cleared the lastError that the fixture planted.
  EXPECT_TRUE(f.doc(kAgents, "quenby")["lastError"].is_null());
  // The first line of each log carries the pid of that session's process.
  int first_pid = logs[0][0]["pid"];

  // Another account for the chief of staff: the old process is killed, a new one takes the message.
  put_doc_row(*f.t.app.store, kAiAccounts,
              {{"id", "ai-2"},
               {"provider", "claude"},
               {"label", "Claude · Home"},
               {"status", "connected"}});
  // Moving the agent to another account changes the session key, so the next send replaces the
  // process.
  patch_doc_merge(*f.t.app.store, kAgents, "quenby", {{"accountId", "ai-2"}});
  f.send("new account");
  ASSERT_TRUE(f.replies_reach(3));
  logs = f.sessions();
  ASSERT_EQ(logs.size(), 2u);
  int second_pid = logs[1][0]["pid"];
  EXPECT_NE(second_pid, first_pid);
  EXPECT_TRUE(eventually([&] { return !pid_alive(first_pid); })) << "the old session is gone";
  EXPECT_TRUE(pid_alive(second_pid));
  EXPECT_EQ(QuenbyFixture::user_lines(logs[1]), (std::vector<std::string>{"user"}));
  // The new process's config directory in its environment names the new account id.
  EXPECT_NE(logs[1][0]["env"]["CLAUDE_CONFIG_DIR"].get<std::string>().find("ai-2"),
            std::string::npos);
}

TEST(QuenbySession, WhatChangesTheKey) {
  QuenbyFixture f;
  auto& sup = *f.t.app.supervisor;
  // The key is deterministic: two calls with nothing changed in between give the same string.
  std::string key = quenby_session_key(sup);
  EXPECT_EQ(key, quenby_session_key(sup));
  // Four separators, so the key has five fields.
  EXPECT_EQ(std::count(key.begin(), key.end(), '|'), 4);

  // The changes apply in sequence, and each is compared with the key left by the previous one, so
  // `changes` says whether that patch alone altered the key. Model, skills, improvements and
  // account affect the key. Company, the tool server list and the name do not.
  struct Change {
    const char* what;
    json patch;
    bool changes;
  } changes[] = {
      {"model", {{"config", {{"model", "haiku"}}}}, true},
      {"skills", {{"config", {{"model", "haiku"}, {"skills", {{"Draft a reply", true}}}}}}, true},
      {"improvements",
       {{"config",
         {{"model", "haiku"},
          {"skills", {{"Draft a reply", true}}},
          {"improvements", "Be brief."}}}},
       true},
      {"account", {{"accountId", "ai-9"}}, true},
      {"no account", {{"accountId", nullptr}}, true},
      {"company", {{"co", "c1"}}, false},
      {"tool servers",
       {{"config",
         {{"model", "haiku"},
          {"skills", {{"Draft a reply", true}}},
          {"improvements", "Be brief."},
          {"mcps", json::array()}}}},
       false},
      {"name", {{"name", "Quenby Q"}}, false},
  };
  for (const auto& c : changes) {
    patch_doc_merge(*f.t.app.store, kAgents, "quenby", c.patch);
    std::string next = quenby_session_key(sup);
    EXPECT_EQ(next != key, c.changes) << c.what;
    key = next;
  }

  // A new modification time of the tool server script, to the nanosecond.
  struct stat st {};
  ASSERT_EQ(stat(f.script.c_str(), &st), 0);
  // Keeps the access time and moves only the nanosecond part of the modification time. For
  // example, 999999999 wraps to 0 with the seconds unchanged, and the key must still differ, so it
  // holds the full nanosecond time.
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
  ASSERT_EQ(utimensat(AT_FDCWD, f.script.c_str(), times, 0), 0);
  EXPECT_NE(quenby_session_key(sup), key);

  // Without a stored agent the key still forms, with no account.
  delete_doc_row(*f.t.app.store, kAgents, "quenby");
  // With the agent document deleted, the account field is written as null between two separators.
  EXPECT_NE(quenby_session_key(sup).find("|null|"), std::string::npos) << quenby_session_key(sup);
}

TEST(QuenbySession, TouchingTheToolServerRestartsTheSession) {
  QuenbyFixture f;
  f.scenario("quenby", {{"turns", {{result_ok("One.")}}}});
  f.send("first");
  ASSERT_TRUE(f.replies_reach(1));
  ASSERT_EQ(f.sessions().size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat(f.script.c_str(), &st), 0);
  // Moves the modification time five seconds later and keeps the access time.
  timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, f.script.c_str(), times, 0), 0);
  f.send("second");
  ASSERT_TRUE(f.replies_reach(2));
  // The second send saw a different key and started a second process.
  EXPECT_EQ(f.sessions().size(), 2u);
}

TEST(QuenbySession, StepsPermissionsAndReplyTexts) {
  QuenbyFixture f;
  json tool_steps = json::array(
      {{{"tool_use", {{"name", "ToolSearch"}, {"input", {{"query", "overview"}}}}}},
       {{"tool_use", {{"name", "mcp__zarn__get_overview"}, {"input", {{"date", "2026-12-15"}}}}}}});
  // A session that works until it is stopped: its live steps show the tool
  // call and no ToolSearch.
  json working = tool_steps;
  // The long sleep keeps the turn open, so the live steps can be read before any answer comes.
  working.push_back({{"sleep_ms", 60000}});
  f.scenario("quenby", {{"turns", {working}}});
  f.send("how is my day?");
  ASSERT_TRUE(eventually([&] {
    auto s = get_setting(*f.t.app.store, setting_key::quenby);
    return s && s->contains("steps");
  }));
  json live = *get_setting(*f.t.app.store, setting_key::quenby);
  EXPECT_EQ(live["typing"], true);
  // The ToolSearch step is left out of the live steps; only the real tool call shows.
  ASSERT_EQ(live["steps"].size(), 1u) << live;
  EXPECT_EQ(live["steps"][0]["kind"], "tool");
  EXPECT_EQ(live["steps"][0]["text"], "Zarn · get overview");
  EXPECT_EQ(live["steps"][0]["detail"], "2026-12-15");
  // The step time must be in the app's native time format.
  EXPECT_TRUE(testing::is_native_time(live["steps"][0]["at"].get<std::string>())) << live;
  ASSERT_EQ(f.sessions().size(), 1u);
  // Stops the sleeping session; its end lowers typing to false.
  restart_quenby_session(*f.t.app.supervisor);
  ASSERT_TRUE(eventually([&] { return f.typing() == json(false); }));

  json answered = tool_steps;
  // r1 to r3 are permission requests with the expected verdicts, and r4 is an interrupt control
  // request.
  for (json step : json::array(
           {{{"ask",
              {{"id", "r1"}, {"tool_name", "mcp__zarn__get_overview"}, {"input", {{"date", "x"}}}}},
             {"expect", "allow"}},
            {{"ask", {{"id", "r2"}, {"tool_name", "mcp__claude_ai_Google_Calendar__create_event"}}},
             {"expect", "deny"}},
            {{"ask", {{"id", "r3"}, {"tool_name", "Bash"}}}, {"expect", "deny"}},
            {{"control", {{"id", "r4"}, {"subtype", "interrupt"}}}},
            {{"text", "All quiet today."}},
            result_ok("")}))
    answered.push_back(step);
  // A new script for the session that starts after the restart. Its four turns answer the next
  // four sends: permissions, a non-string result, no result at all, and an error result.
  f.scenario(
      "quenby",
      {{"turns",
        {answered,
         {{{"text", "Nothing to say."}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", 5}}}}},
         {{{"result", {{"subtype", "success"}, {"is_error", false}}}}},
         {{{"text", "Trying."}},
          {{"result",
            {{"subtype", "error_during_execution"}, {"is_error", true}, {"result", "boom"}}}}}}}});
  f.send("how is my day now?");
  ASSERT_TRUE(f.replies_reach(1));
  json reply = f.chat("quenby")[0];
  // An empty result string falls back to the last assistant text.
  EXPECT_EQ(reply["text"], "All quiet today.") << "an empty result gives the last assistant text";
  ASSERT_EQ(reply["steps"].size(), 1u) << reply;
  EXPECT_EQ(reply["steps"][0]["text"], "Zarn · get overview");
  // Once the answer is posted, the setting holds only typing false, and the live steps are gone.
  EXPECT_EQ(*get_setting(*f.t.app.store, setting_key::quenby), json({{"typing", false}}));
  EXPECT_TRUE(list_docs(*f.t.app.store, kProposals).empty()) << "the chat files no proposals";

  // The permission answers, as the tool read them.
  std::map<std::string, json> answers;
  auto logs = f.sessions();
  ASSERT_EQ(logs.size(), 2u);
  // logs[1] is the second session, which was the one that handled the permission requests.
  for (const auto& e : logs[1])
    if (e["ev"] == "stdin") {
      json m = json::parse(e["line"].get<std::string>());
      if (m["type"] == "control_response") answers[m["response"]["request_id"]] = m["response"];
    }
  // One control response per request, r1 to r4.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers["r1"]["response"]["behavior"], "allow");
  // An allowed call echoes the tool's input back as updatedInput.
  EXPECT_EQ(answers["r1"]["response"]["updatedInput"], json({{"date", "x"}}));
  EXPECT_EQ(answers["r2"]["response"]["behavior"], "deny");
  // The denial message names the service taken from the tool's name.
  EXPECT_NE(answers["r2"]["response"]["message"].get<std::string>().find("Google Calendar"),
            std::string::npos)
      << answers["r2"];
  EXPECT_EQ(answers["r3"]["response"]["behavior"], "deny");
  // The interrupt request is answered with an error subtype rather than a permission verdict.
  EXPECT_EQ(answers["r4"]["subtype"], "error");

  // One at a time: replies posted within one millisecond would share an id.
  f.send("anything?");
  ASSERT_TRUE(f.replies_reach(2));
  f.send("still there?");
  ASSERT_TRUE(f.replies_reach(3));
  f.send("and now?");
  ASSERT_TRUE(f.replies_reach(4));
  // A numeric result falls back to the turn's text, "Nothing to say.". A missing result with no
  // text gives an empty reply. An error result gives the fixed apology instead of its own text.
  EXPECT_EQ(f.replies(),
            (std::vector<std::string>{"All quiet today.", "Nothing to say.", "",
                                      "Something went wrong on my side. Try again in a moment."}));
  // Every reply carries a steps array, even when it has no steps.
  for (const auto& m : f.chat("quenby")) EXPECT_TRUE(m["steps"].is_array());
}

TEST(QuenbySession, NoSessionWithoutAConnectedClaudeAccount) {
  struct Case {
    const char* what;
    json agent_patch;
    json account;
    const char* reply;
  } cases[] = {
      {"no account",
       {{"accountId", nullptr}},
       nullptr,
       "I can't start yet: Quenby has no account yet — pick one in the agent builder."},
      {"removed account",
       {{"accountId", "ai-gone"}},
       nullptr,
       "I can't start yet: the account for this agent was removed."},
      {"pending account",
       {{"accountId", "ai-p"}},
       {{"id", "ai-p"}, {"provider", "claude"}, {"label", "Claude · Later"}, {"status", "pending"}},
       "I can't start yet: Claude · Later is not signed in — sign it in from Setup."},
      {"codex account",
       {{"accountId", "ai-c"}},
       {{"id", "ai-c"}, {"provider", "codex"}, {"label", "Codex · Work"}, {"status", "connected"}},
       "I can't start yet: Codex · Work is a Codex account, and Codex cannot reach Zarn's tools "
       "without "
       "a person approving each one. Move this agent to a Claude account."},
  };
  // Each case uses a fresh fixture, so no account or agent state carries over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QuenbyFixture f;
    // A null account means nothing is stored. For "removed account", the id ai-gone points at no
    // document.
    if (!c.account.is_null()) put_doc_row(*f.t.app.store, kAiAccounts, c.account);
    patch_doc_merge(*f.t.app.store, kAgents, "quenby", c.agent_patch);
    f.send("hello");
    EXPECT_EQ(f.replies(), (std::vector<std::string>{c.reply}));
    EXPECT_EQ(f.chat("user").size(), 1u);
    // No log appeared, so no tool process was ever spawned.
    EXPECT_TRUE(f.sessions().empty()) << "no process started";
    // Typing may be null or false here, but never true, since no session owes an answer.
    EXPECT_NE(f.typing(), json(true));
  }
}

TEST(QuenbySession, BlankTextStoresNothing) {
  QuenbyFixture f;
  // A text made only of whitespace stores no message, emits no event and starts no session.
  f.send(" \n\t \r\n");
  EXPECT_TRUE(list_docs(*f.t.app.store, kMessages).empty());
  EXPECT_EQ(f.t.events.count(), 0);
  EXPECT_TRUE(f.sessions().empty());
}

TEST(QuenbySession, AfterARestartTheOldReaderLeavesTheNewSessionAlone) {
  QuenbyFixture f;
  f.scenario("quenby", {{"turns", {{result_ok("First.")}}}});
  f.send("one");
  ASSERT_TRUE(f.replies_reach(1));
  int old_pid = f.sessions()[0][0]["pid"];

  // Uses the app-level restart call, not the supervisor function that the fixture uses.
  ASSERT_TRUE(testing::call(f.t.app, "restart_quenby").ok);
  // The new session works on its answer until it is stopped.
  f.scenario("quenby", {{"turns", {{{{"sleep_ms", 60000}}, result_ok("Fresh.")}}}});
  f.send("two");
  EXPECT_TRUE(eventually([&] { return !pid_alive(old_pid); }));
  // The new session's reader, drain, input writer and watchdog remain.
  EXPECT_TRUE(eventually([&] { return testing::thread_count() <= f.baseline_threads + 4; }))
      << "the old session's threads ended";
  // When the old session's reader ended, it did not lower the typing flag the new session had
  // raised.
  EXPECT_EQ(f.typing(), json(true)) << "the old reader's end did not lower the new session's flag";
  ASSERT_TRUE(eventually([&] { return f.sessions().size() == 2; }));
  auto logs = f.sessions();
  EXPECT_TRUE(eventually([&] {
    return QuenbyFixture::user_lines(f.sessions()[1]) == std::vector<std::string>{"user"};
  })) << "the new process got the message and nothing from the old reader";
  EXPECT_TRUE(pid_alive(logs[1][0]["pid"]));
  // Stops the sleeping session before the reply count is checked, so "Fresh." can never be posted.
  restart_quenby_session(*f.t.app.supervisor);
  EXPECT_TRUE(eventually([&] { return f.typing() == json(false); }));
  // Only "First." was posted; the second session was stopped before answering.
  EXPECT_EQ(f.replies().size(), 1u);
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// A bare child with only PATH in its environment and a piped stdin, not the fake agent tool.
std::shared_ptr<QuenbyChild> spawn_child(const std::vector<std::string>& argv) {
  ChildLaunch launch;
  launch.argv = argv;
  launch.env = {"PATH=/usr/bin:/bin"};
  launch.pipe_stdin = true;
  auto child = std::make_shared<QuenbyChild>();
  child->process = ChildProcess::spawn(launch);
  return child;
}

std::shared_ptr<QuenbySession> session_of(const std::shared_ptr<QuenbyChild>& child) {
  // Takes the child's stdin and wraps it with a five-second timeout. The session key is the fixed
  // string "key".
  auto input = ChildInput::open(child->process->release_stdin(), std::chrono::seconds(5), {});
  return std::make_shared<QuenbySession>(QuenbySession{"key", child, input});
}

TEST(QuenbySession, AStaleReaderPostsItsReplyButTouchesNothingOfTheNewSession) {
  QuenbyFixture f;
  auto& sup = *f.t.app.supervisor;
  // The installed session records whatever is written to it.
  auto record = f.fake_home.path() / "new-session-stdin";
  // The cat process copies whatever it receives on stdin into the record file until its input
  // closes.
  auto fresh = spawn_child({"/bin/sh", "-c", "cat > '" + record.string() + "'"});
  {
    // Installs the session under quenby_mutex, the same lock the tests use to read the slot.
    std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
    sup.quenby_session = session_of(fresh);
  }
  // Raises typing as if the installed session owed an answer.
  put_setting(*f.t.app.store, setting_key::quenby, quenby_state_typing());

  // An old session's last words: a tool step, a permission request, its answer.
  std::string lines =
      R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"mcp__zarn__get_overview","input":{}}]}})"
      "\n"
      R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_name":"mcp__zarn__get_overview","input":{}}})"
      "\n"
      R"({"type":"result","subtype":"success","result":"Late answer."})"
      "\n";
  // printf writes the three lines and exits. This child is never installed as the session.
  auto stale = spawn_child({"/usr/bin/printf", "%s", lines});
  // Called on this thread; the test goes on only after it has returned.
  read_quenby_output(f.t.app.supervisor, stale);

  // The stale reader still posts its reply, along with its one tool step.
  EXPECT_EQ(f.replies(), (std::vector<std::string>{"Late answer."}));
  EXPECT_EQ(f.chat("quenby")[0]["steps"].size(), 1u);
  EXPECT_EQ(*get_setting(*f.t.app.store, setting_key::quenby), quenby_state_typing())
      << "the newer session's typing flag stays";
  {
    std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
    ASSERT_TRUE(sup.quenby_session);
    EXPECT_EQ(sup.quenby_session->child, fresh) << "the newer session stays installed";
  }
  restart_quenby_session(sup);
  // The restart ends the fresh cat, so the record file is complete before it is read.
  EXPECT_TRUE(eventually([&] { return fresh->process->try_wait().has_value(); }));
  std::ifstream in(record);
  std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stale reader's permission answer was not written to the installed session's stdin.
  EXPECT_EQ(received, "") << "the permission answer went nowhere";

  // The same words from the installed session itself do reach it and lower the flag.
  auto own = spawn_child(
      {"/bin/sh", "-c", "printf '%s' '" + lines + "'; cat > '" + record.string() + "'"});
  {
    std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
    sup.quenby_session = session_of(own);
  }
  put_setting(*f.t.app.store, setting_key::quenby, quenby_state_typing());
  // Runs on a thread because the child keeps reading its stdin until the restart stops it.
  std::thread reader([&] { read_quenby_output(f.t.app.supervisor, own); });
  EXPECT_TRUE(f.replies_reach(2));
  EXPECT_EQ(*get_setting(*f.t.app.store, setting_key::quenby), json({{"typing", false}}));
  auto recorded = [&] {
    std::ifstream again(record);
    return std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(eventually([&] {
    // The permission answer for r1 reached this session's stdin.
    return recorded().find(R"("request_id":"r1")") != std::string::npos;
  })) << recorded();
  restart_quenby_session(sup);
  // Joined after the restart, which ends the child and lets the reader return.
  reader.join();
  std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
  // With the restart done and the reader finished, no session remains installed.
  EXPECT_FALSE(sup.quenby_session) << "its end cleared its own slot";
}

}  // namespace
}  // namespace zarn
