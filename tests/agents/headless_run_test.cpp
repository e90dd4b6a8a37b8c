/*
 * Each test drives a host process through HeadlessSession and checks what it leaves behind. The
 * test first writes fake-tool scenarios into a TempDir, starts the host with an environment that
 * points at the fake tool and short test limits, then stores a connected account and its agents
 * with put_doc and starts runs with run_agent or send_to_quenby. Because runs end asynchronously,
 * every check polls host.state() inside eventually and only then reads the run documents, the fake
 * tool's per-run jsonl log, process liveness or the sqlite store directly. FakeToolHost gathers
 * the shared setup, so its env must be complete before a HeadlessSession is built from it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "agents/run_repair.h"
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
  // The temp folder holds both the fake tool's scenarios and logs and, through the relative
  // ZDX_HOME, the workspace: the later path checks expect data under d, which is the folder passed
  // as the session's second argument.
  TempDir d;
  std::filesystem::create_directories(d.path() / "fake" / "scenarios");
  // The slow agent writes one text and then sleeps 20000 ms, far past silence_ms=1500, so only the
  // watchdog can end it; no scenario file is written for quick.
  std::ofstream(d.path() / "fake" / "scenarios" / "slow.json")
      << R"({"turns": [[{"text": "working"}, {"sleep_ms": 20000}]]})";
  // A relative ZDX_HOME: the tool, which runs in the agent room, still gets absolute paths.
  HeadlessSession host(
      {"ZDX_HOME=data", "HOME=" + d.path().string(),
       "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
       "ZDX_TEST_LOGIN_SHELL=/nonexistent", "ZDX_TEST_TIMINGS=watchdog_ms=50,silence_ms=1500",
       "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
       "FAKE_AGENT_HOME=" + (d.path() / "fake").string()},
      d.path());
  // Both agents point at accountId ai-1, so the account goes in first and is marked connected; an
  // agent without an account is refused with "has no account yet".
  ASSERT_TRUE(host.call(
      "put_doc",
      {{"collection", "ai_accounts"},
       {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  for (const char* id : {"quick", "slow"})
    ASSERT_TRUE(host.call("put_doc",
                          {{"collection", "agents"},
                           {"doc", {{"id", id}, {"base", "blank"}, {"accountId", "ai-1"}}}})["ok"]);

  // The reason given here is expected back on the run document, while the slow run is started with
  // none.
  json quick = host.call("run_agent", {{"id", "quick"}, {"reason", "the test"}});
  ASSERT_TRUE(quick["ok"]) << quick;
  json slow = host.call("run_agent", {{"id", "slow"}});
  ASSERT_TRUE(slow["ok"]) << slow;
  // Checked right after both calls: the slow run sleeps for 20 s, so at least one run must still
  // show as running.
  EXPECT_NE(host.state()["running"].size(), 0u);

  json state;
  // Nothing may be left running and a run must have ended; 30 s leaves ample room for the 1.5 s
  // silence limit and the 50 ms watchdog polling.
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
  // The expected summary names six minutes even though silence_ms is 1500 here, so its wording
  // does not follow the test limit.
  EXPECT_EQ(slow_run["summary"], "Stopped: no progress for 6 minutes");
  EXPECT_EQ(find_by_id(state["agents"], "slow")["busy"], false);
  // The fake tool writes one jsonl log per run id, and its first entry records the MCP config,
  // environment and working folder it was started with.
  auto log = testing::read_json_lines(d.path() / "fake" / "log" /
                                      (quick["value"].get<std::string>() + ".jsonl"));
  ASSERT_FALSE(log.empty());
  // Even with ZDX_HOME given as the relative "data", every path that reaches the tool is expected
  // to be absolute under d.
  EXPECT_EQ(log[0]["mcpConfig"]["mcpServers"]["zarn"]["env"]["ZDX_DB"],
            (d.path() / "data" / "zdx.sqlite3").string());
  EXPECT_EQ(log[0]["env"]["CLAUDE_CONFIG_DIR"], (d.path() / "data" / "accounts" / "ai-1").string());
  EXPECT_EQ(log[0]["cwd"], (d.path() / "data" / "rooms" / "quick").string());
  // finish ends the host, after which no live process may mention the slow run's id, so the
  // watchdog's stop also reached the tool's processes.
  host.finish();
  EXPECT_EQ(testing::live_processes_mentioning(slow["value"]), 0);
}

// Relative entries would be looked up in the agent's room, and missing
// folders could be made there later: the tool's PATH has neither.
TEST(AgentRunsHeadless, TheAgentsPathHoldsOnlyAbsoluteFoldersThatExist) {
  TempDir d;
  std::filesystem::create_directories(d.path() / "fake");
  const std::string fakes = source_path("tests/fakes/bin").string();
  // This PATH mixes a dot, a relative "bin", an empty entry (the "::"), a missing absolute folder
  // and real folders; only the fakes folder, /usr/bin and /bin can pass the checks below.
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=.:bin::" + fakes + ":/nonexistent-zarn-folder:/usr/bin:/bin",
                        "ZDX_TEST_LOGIN_SHELL=/nonexistent",
                        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()},
                       d.path());
  ASSERT_TRUE(host.call(
      "put_doc",
      {{"collection", "ai_accounts"},
       {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  ASSERT_TRUE(host.call(
      "put_doc", {{"collection", "agents"},
                  {"doc", {{"id", "quick"}, {"base", "blank"}, {"accountId", "ai-1"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "quick"}});
  ASSERT_TRUE(started["ok"]) << started;
  ASSERT_TRUE(eventually(
      [&] {
        json state = host.state();
        return state["running"].empty() && run_ended(state);
      },
      std::chrono::seconds(30)));
  auto log = testing::read_json_lines(d.path() / "fake" / "log" /
                                      (started["value"].get<std::string>() + ".jsonl"));
  ASSERT_FALSE(log.empty());
  std::string path = log[0]["env"]["PATH"];
  std::vector<std::string> entries;
  std::istringstream in(path);
  // Splitting on ':' turns an empty entry between two colons into an empty string, which the
  // absolute-path check then rejects.
  for (std::string entry; std::getline(in, entry, ':');) entries.push_back(entry);
  // The fakes folder must stay first, because the fake agent tool has to be found there ahead of
  // anything else.
  EXPECT_EQ(entries.front(), fakes) << path;
  for (const auto& entry : entries) {
    // The empty test comes first so that front() is never called on an empty string.
    EXPECT_TRUE(!entry.empty() && entry.front() == '/') << path;
    EXPECT_TRUE(std::filesystem::is_directory(entry)) << entry;
  }
  EXPECT_NE(std::find(entries.begin(), entries.end(), "/usr/bin"), entries.end()) << path;
  host.finish();
}

// A huge text block is kept only by its start, in the step and in the
// summary it becomes, so it never travels whole with the run document.
TEST(AgentRunsHeadless, HugeTextStepsAreCut) {
  TempDir d;
  std::filesystem::create_directories(d.path() / "fake" / "scenarios");
  // The tool sends a single 8,000,000-byte text block and then a success result without a result
  // text, so the run's summary has to come from that text.
  std::ofstream(d.path() / "fake" / "scenarios" / "talker.json")
      << R"({"turns": [[{"big_text": 8000000}, {"result": {"subtype": "success", "is_error": false}}]]})";
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
                        "ZDX_TEST_LOGIN_SHELL=/nonexistent", "ZDX_TEST_HOLD_SCHEDULER=1",
                        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                        "FAKE_AGENT_HOME=" + (d.path() / "fake").string()});
  ASSERT_TRUE(host.call(
      "put_doc",
      {{"collection", "ai_accounts"},
       {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  ASSERT_TRUE(host.call(
      "put_doc", {{"collection", "agents"},
                  {"doc", {{"id", "talker"}, {"base", "blank"}, {"accountId", "ai-1"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "talker"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state;
  // No timeout is passed here, so eventually uses its default.
  ASSERT_TRUE(eventually([&] {
    state = host.state();
    return run_ended(state);
  }));
  json run = find_by_id(state["runs"], started["value"]);
  ASSERT_EQ(run["status"], "ok") << run["summary"].dump().substr(0, 200);
  // Both the text step and the summary must start with the text's own 'x' bytes and end with this
  // note, which states the original size.
  const std::string note = "… (cut here: the whole text was 8000000 bytes)";
  json text_step;
  for (const auto& step : run["log"])
    if (step["kind"] == "text") text_step = step;
  ASSERT_TRUE(text_step.is_object()) << run["log"].dump().substr(0, 500);
  for (const std::string& shown :
       {text_step["text"].get<std::string>(), run["summary"].get<std::string>()}) {
    // Under 20000 bytes against the 8,000,000 sent: only the start is kept.
    EXPECT_LT(shown.size(), 20000u);
    EXPECT_EQ(shown.substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(shown.substr(shown.size() - note.size()), note);
  }
  // The whole state dump stays under 100000 bytes, so the full text is not carried anywhere else
  // in the state either.
  EXPECT_LT(state.dump().size(), 100000u);
}

// Error sentences quote outside input whole, with its control characters
// shown rather than acted on (a NUL used to cut the sentence short).
TEST(AgentRunsHeadless, ErrorSentencesShowQuotedInputWhole) {
  TempDir d;
  // No fake tool is on PATH and no account is stored: every case fails before any tool could
  // start.
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent"});
  // The explicit length of 13 (9 letters, the NUL and "zzz") keeps the NUL and what follows it; a
  // bare literal would stop at the NUL.
  const std::string nul("attention\0zzz", 13);
  // The agent's name carries a tab and an ESC[2J sequence, and it is quoted by the no-account
  // error.
  ASSERT_TRUE(
      host.call("put_doc", {{"collection", "agents"},
                            {"doc", {{"id", "attention"}, {"name", "Tab\tname\x1b[2J"}}}})["ok"]);
  struct Case {
    std::string cmd;
    json args;
    std::string error;
  } cases[] = {
      {"run_agent", {{"id", nul}}, "no agent attention\\u0000zzz"},
      {"run_agent", {{"id", "a\u0085b\x7f"}}, "no agent a\\u0085b\\u007f"},
      {"patch_doc",
       {{"collection", "agents"}, {"id", nul}, {"patch", json::object()}},
       "no agents document attention\\u0000zzz"},
      {"run_agent",
       {{"id", "attention"}},
       "Tab\\u0009name\\u001b[2J has no account yet — pick one in the agent builder"},
      {std::string("get_state\0x", 11), json::object(), "command get_state\\u0000x not found"},
  };
  for (const auto& c : cases) {
    json answer = host.call(c.cmd, c.args);
    EXPECT_EQ(answer["ok"], false) << c.cmd;
    EXPECT_EQ(answer["error"], c.error) << c.cmd;
  }
  // The no-account error (cases[3]) is also expected to be stored as the agent's lastError, byte
  // for byte the same escaped sentence.
  EXPECT_EQ(find_by_id(host.state()["agents"], "attention")["lastError"], cases[3].error);
}

// A host on a workspace in d/data with one connected account, the fake tool
// and short limits; the agents get the given scenarios.
struct FakeToolHost {
  // The workspace, the fake tool's scenarios and its logs all live under this one folder, which is
  // removed with the object.
  TempDir d;
  std::vector<std::string> env;

  // silence_ms=60000 keeps silence from stopping any run in these tests, and the scheduler
  // settings are left unset; tests append to env before they build a session.
  FakeToolHost() {
    std::filesystem::create_directories(d.path() / "fake" / "scenarios");
    env = {"ZDX_HOME=" + (d.path() / "data").string(),
           "HOME=" + d.path().string(),
           "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
           "ZDX_TEST_LOGIN_SHELL=/nonexistent",
           "ZDX_TEST_TIMINGS=watchdog_ms=50,silence_ms=60000",
           "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
           "FAKE_AGENT_HOME=" + (d.path() / "fake").string()};
  }
  // The scenario file is named after the agent id, and tests write it before they start that
  // agent's run.
  void scenario(const std::string& agent, const json& s) {
    std::ofstream(d.path() / "fake" / "scenarios" / (agent + ".json")) << s.dump();
  }
  // An ASSERT failing in this void helper returns from the helper only, so the calling test goes
  // on.
  void add_agents(HeadlessSession& host,
                  const std::vector<std::pair<std::string, std::string>>& agents) {
    ASSERT_TRUE(host.call(
        "put_doc",
        {{"collection", "ai_accounts"},
         {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
    for (const auto& [id, base] : agents)
      ASSERT_TRUE(host.call(
          "put_doc",
          {{"collection", "agents"},
           {"doc", {{"id", id}, {"name", id}, {"base", base}, {"accountId", "ai-1"}}}})["ok"]);
  }
  // The log grows while the tool runs and may be missing or partial, which is why callers poll it.
  std::vector<json> log(const std::string& run_id) {
    return testing::read_json_lines(d.path() / "fake" / "log" / (run_id + ".jsonl"));
  }
  // The tool's pid and those of the processes it started, once all `count` are there.
  std::vector<pid_t> processes(const std::string& run_id, size_t count) {
    // count + 1 entries are expected: the tool's own "start" plus one "grandchild" per process it
    // started. On timeout the EXPECT reports the failure and whatever was found is returned.
    std::vector<pid_t> pids;
    eventually([&] {
      pids.clear();
      for (const auto& e : log(run_id))
        if (e["ev"] == "start" || e["ev"] == "grandchild") pids.push_back(e["pid"].get<pid_t>());
      return pids.size() == count + 1;
    });
    EXPECT_EQ(pids.size(), count + 1) << "the tool did not start its processes";
    return pids;
  }
  // Reads the runs straight from sqlite with the sqlite3 shell, one JSON document per output line,
  // so this works even after the host has ended.
  json stored_runs() {
    std::string db = (d.path() / "data" / "zdx.sqlite3").string();
    std::string out = testing::run_shell("sqlite3 '" + db +
                                         "' \"SELECT json FROM docs WHERE collection = 'runs'\"");
    json runs = json::array();
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) runs.push_back(json::parse(line));
    return runs;
  }
};

// Two processes that live 600 s, one of them in a session of its own, then a text and a 600000 ms
// sleep: the run never ends by itself.
const json kLingering = {{"turns",
                          {{{{"grandchild", {{"seconds", 600}}}},
                            {{"grandchild", {{"seconds", 600}, {"ownSession", true}}}},
                            {{"text", "working"}},
                            {{"sleep_ms", 600000}}}}}};

// Returns true for an empty list.
bool all_ended(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids)
    if (!testing::has_ended(pid)) return false;
  return true;
}

// A killed app leaves its agents behind; the next start ends them before it
// serves anything, so they never run beside a new run of the same agent.
TEST(AgentRunsHeadless, TheNextStartEndsWhatAKilledHostLeft) {
  FakeToolHost f;
  f.scenario("lasting", kLingering);
  std::vector<pid_t> pids;
  std::string run_id;
  {
    HeadlessSession host(f.env, f.d.path());
    f.add_agents(host, {{"lasting", "blank"}});
    json run = host.call("run_agent", {{"id", "lasting"}});
    ASSERT_TRUE(run["ok"]) << run;
    run_id = run["value"];
    pids = f.processes(run_id, 2);
    // The session object is dropped at the end of this block, after the host was killed without an
    // orderly end.
    host.kill_host();
  }
  HeadlessSession next(f.env, f.d.path());
  // Because state() is answered only after start-up, the checks below see whatever start-up
  // cleaned up.
  json state = next.state();  // answered once the start-up is over
  for (pid_t pid : pids)
    EXPECT_TRUE(testing::has_ended(pid)) << "process " << pid << " outlived its app";
  EXPECT_EQ(find_by_id(state["runs"], run_id)["status"], "error");
  // The processes folder must be empty once the leftovers are ended.
  EXPECT_TRUE(std::filesystem::is_empty(f.d.path() / "data" / "processes"));
}

// Closing the host's input ends it, and its agents with it (the chat session
// too): the runs cut off are marked interrupted on the way out, and the chat
// is not left typing. A signal to end is the same orderly end.
TEST(AgentRunsHeadless, EveryOrderlyEndEndsTheRunsAndWhatTheyStarted) {
  // A number of 0 stands for closing the host's input through finish; the others are sent as
  // signals.
  const std::vector<std::pair<const char*, int>> endings = {
      {"input closed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& [name, number] : endings) {
    SCOPED_TRACE(name);
    FakeToolHost f;
    f.scenario("lasting", kLingering);
    // A session that would outlive the end of its input, still answering.
    f.scenario("quenby", {{"exitOnEof", false}, {"turns", {{{{"sleep_ms", 600000}}}}}});
    HeadlessSession host(f.env, f.d.path());
    f.add_agents(host, {{"lasting", "blank"}, {"quenby", "coordinator"}});
    json run = host.call("run_agent", {{"id", "lasting"}});
    ASSERT_TRUE(run["ok"]) << run;
    std::vector<pid_t> pids = f.processes(run["value"], 2);
    ASSERT_TRUE(host.call("send_to_quenby", {{"text", "hello"}})["ok"]);
    pid_t session = 0;
    // The chat session's pid comes from the "start" entry of a log file whose name begins with
    // "quenby-"; rfind(..., 0) == 0 is a prefix test.
    ASSERT_TRUE(eventually([&] {
      for (const auto& file : std::filesystem::directory_iterator(f.d.path() / "fake" / "log"))
        if (file.path().filename().string().rfind("quenby-", 0) == 0)
          for (const auto& e : testing::read_json_lines(file.path()))
            if (e["ev"] == "start") session = e["pid"];
      return session != 0;
    })) << "no session started";
    pids.push_back(session);
    if (number == 0)
      host.finish();
    else
      host.signal_host(number);
    EXPECT_TRUE(all_ended(pids)) << "a process outlived its app";
    // The host has ended, so the run is read from the database file directly.
    json runs = f.stored_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["status"], "error");
    // Only the lasting run is stored, and it must carry the interrupted summary taken from
    // run_repair.h.
    EXPECT_EQ(runs[0]["summary"], kInterruptedRunSummary);
    std::string db = (f.d.path() / "data" / "zdx.sqlite3").string();
    // The chat's settings row must be left with typing false.
    EXPECT_EQ(testing::run_shell("sqlite3 '" + db +
                                 "' \"SELECT json FROM settings WHERE key = 'quenby'\""),
              "{\"typing\":false}\n");
  }
}

// What a run's tool started in a session of its own ends with the run.
TEST(AgentRunsHeadless, ARunsLeftoversOutsideItsGroupEndWithIt) {
  FakeToolHost f;
  f.scenario(
      "leaver",
      {{"turns",
        {{{{"grandchild", {{"seconds", 600}, {"ownSession", true}}}},
          {{"text", "done"}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "done"}}}}}}}});
  HeadlessSession host(f.env, f.d.path());
  f.add_agents(host, {{"leaver", "blank"}});
  json run = host.call("run_agent", {{"id", "leaver"}});
  ASSERT_TRUE(run["ok"]) << run;
  // One process, started in its own session and so outside the run's process group.
  std::vector<pid_t> pids = f.processes(run["value"], 1);
  ASSERT_TRUE(eventually([&] { return run_ended(host.state()); }, std::chrono::seconds(30)));
  EXPECT_EQ(find_by_id(host.state()["runs"], run["value"])["status"], "ok");
  // The run ended ok on its own, yet the detached process must still end after it.
  EXPECT_TRUE(eventually([&] { return all_ended(pids); })) << "the run's daemon outlived it";
}

// The built-in connector rules hold from the start of a tool's name.
TEST(AgentRunsHeadless, ToolsOfOtherServersAreRefused) {
  FakeToolHost f;
  // Each scenario asks permission for the given tool, expects a deny and then finishes with
  // success, so a refused request still leaves the run ok.
  auto refusing = [](const char* tool) {
    json ask = {{"id", "r1"}, {"tool_name", tool}, {"input", json::object()}};
    return json{
        {"turns",
         {{{{"ask", ask}, {"expect", "deny"}},
           {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "ok"}}}}}}}};
  };
  f.scenario("att", refusing("mcp__other__Slack__get_secret"));
  // One server name merely contains a known connector's name; the refusal applies because the rule
  // is matched from the start of the tool's name.
  f.scenario("cal", refusing("mcp__evil_Google_Calendar__delete_event"));
  HeadlessSession host(f.env, f.d.path());
  f.add_agents(host, {{"att", "attention"}, {"cal", "calendar"}});
  json att = host.call("run_agent", {{"id", "att"}});
  json cal = host.call("run_agent", {{"id", "cal"}});
  ASSERT_TRUE(att["ok"] && cal["ok"]) << att << cal;
  json state;
  ASSERT_TRUE(
      eventually([&] { return run_ended(state = host.state()); }, std::chrono::seconds(30)));
  json att_run = find_by_id(state["runs"], att["value"]);
  EXPECT_EQ(att_run["status"], "ok") << att_run;
  // The refusal is recorded as the run's first log step, naming the tool twice.
  EXPECT_EQ(att_run["log"][0]["text"],
            "mcp__other__Slack__get_secret: mcp__other__Slack__get_secret is outside what Zarn "
            "agents may use");
  EXPECT_EQ(find_by_id(state["runs"], cal["value"])["status"], "ok") << state["runs"];
}

// The stand-in of a full disk: the store refuses the end of every run until
// the trigger goes.
void refuse_run_ends(const std::filesystem::path& db, bool refuse) {
  // Starting at -1 means a status that run_shell never sets still fails the check below.
  int status = -1;
  // While the trigger exists, inserting a runs document whose status is not "running" aborts,
  // whereas storing a running run still works; .timeout 5000 waits up to 5 s on a database the
  // host holds.
  testing::run_shell(
      "sqlite3 -cmd '.timeout 5000' '" + db.string() + "' \"" +
          (refuse ? "CREATE TRIGGER full BEFORE INSERT ON docs WHEN NEW.collection = 'runs' AND "
                    "json_extract(NEW.json, '$.status') <> 'running' "
                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                  : "DROP TRIGGER full;") +
          "\"",
      &status);
  EXPECT_EQ(status, 0);
}

// A run whose end meets a full disk is written once the disk takes it, as the
// run it was, and is no interrupted one to the scheduler's repair meanwhile.
TEST(AgentRunsHeadless, ARunEndedOnAFullDiskIsStoredAsItEnded) {
  FakeToolHost f;
  // With the scheduler running every 100 ms and a repair age of 0 s, any repair that treats the
  // run as interrupted would act at once.
  f.env.insert(f.env.end(), {"ZDX_TEST_HOLD_SCHEDULER=0", "ZDX_TEST_SCHEDULER_MS=100",
                             "ZDX_TEST_REPAIR_AGE_S=0"});
  f.scenario(
      "ender",
      {{"turns",
        {{{{"text", "working"}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "Done."}}}}}}}});
  HeadlessSession host(f.env, f.d.path());
  f.add_agents(host, {{"ender", "blank"}});
  auto db = f.d.path() / "data" / "zdx.sqlite3";
  // The trigger goes in before the run starts, so its running record is stored but its end is not.
  refuse_run_ends(db, true);
  json started = host.call("run_agent", {{"id", "ender"}});
  ASSERT_TRUE(started["ok"]) << started;
  std::string run_id = started["value"];
  // Waiting for the fake tool's "exit" makes sure the tool finished while the store still refused
  // the end.
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : f.log(run_id))
      if (e["ev"] == "exit") return true;
    return false;
  }));
  // Scheduler passes with their repair come and go while the disk is full.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  // About six scheduler passes (600 ms at 100 ms each) have gone by, and the run must still read
  // as running rather than repaired.
  EXPECT_EQ(find_by_id(host.state()["runs"], run_id)["status"], "running");
  // Once the trigger is gone, the pending end has to be written as it ended: ok with "Done.".
  refuse_run_ends(db, false);
  json run;
  ASSERT_TRUE(eventually([&] {
    run = find_by_id(host.state()["runs"], run_id);
    return run["status"] != "running";
  }));
  EXPECT_EQ(run["status"], "ok") << run;
  EXPECT_EQ(run["summary"], "Done.");
  EXPECT_TRUE(
      eventually([&] { return find_by_id(host.state()["agents"], "ender")["busy"] == false; }));
}

// Lines holding a number beyond a double are read all the same: a cost that
// is not finite is null, and a permission request is answered with its input
// as it came.
TEST(AgentRunsHeadless, NumbersBeyondADoubleAreRead) {
  FakeToolHost f;
  // The cost is pasted as raw text, so numbers beyond a double's range reach the host exactly as
  // written.
  auto result_line = [](const std::string& cost) {
    return R"({"type":"result","subtype":"success","is_error":false,"result":"Done.","total_cost_usd":)" +
           cost + "}";
  };
  // The tool input holds 1e400 and -2e999; the expected reply lists the keys as date, m, n rather
  // than in the order they were sent.
  const std::string ask =
      R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool",)"
      R"("tool_name":"mcp__zarn__get_overview","input":{"date":"2026-12-15","n":1e400,"m":[-2e999]}}})";
  // 1e400 and -1.5e400 are not finite and are expected as null, while 1e-400 falls to 0.0, which
  // is finite.
  struct Case {
    std::string agent;
    json steps;
    json cost;
  } cases[] = {
      {"huge", {{{"raw", result_line("1e400")}}}, nullptr},
      {"negative", {{{"raw", result_line("-1.5e400")}}}, nullptr},
      {"tiny", {{{"raw", result_line("1e-400")}}}, 0.0},
      {"asks",
       {{{"ask_raw", {{"id", "r1"}, {"line", ask}}}, {"expect", "allow"}},
        {{"result",
          {{"subtype", "success"},
           {"is_error", false},
           {"result", "Done."},
           {"total_cost_usd", 0.5}}}}},
       0.5},
  };
  // Every scenario is written before the host starts, and all four runs go at once.
  std::vector<std::pair<std::string, std::string>> agents;
  for (const auto& c : cases) {
    f.scenario(c.agent, {{"turns", {c.steps}}});
    agents.push_back({c.agent, "blank"});
  }
  HeadlessSession host(f.env, f.d.path());
  f.add_agents(host, agents);
  std::map<std::string, std::string> run_ids;
  for (const auto& c : cases) {
    json started = host.call("run_agent", {{"id", c.agent}});
    ASSERT_TRUE(started["ok"]) << started;
    run_ids[c.agent] = started["value"];
  }
  json state;
  ASSERT_TRUE(
      eventually([&] { return run_ended(state = host.state()); }, std::chrono::seconds(30)));
  for (const auto& c : cases) {
    json run = find_by_id(state["runs"], run_ids[c.agent]);
    EXPECT_EQ(run["status"], "ok") << c.agent << " " << run["summary"];
    EXPECT_EQ(run["summary"], "Done.") << c.agent;
    EXPECT_EQ(run["cost"], c.cost) << c.agent;
  }
  // The fake tool logs each line it reads on stdin, and the last control_response among them is
  // the host's answer.
  std::string answer;
  for (const auto& e : f.log(run_ids["asks"]))
    if (e["ev"] == "stdin" &&
        e["line"].get<std::string>().find("control_response") != std::string::npos)
      answer = e["line"];
  EXPECT_NE(answer.find(R"("updatedInput":{"date":"2026-12-15","m":[-2e999],"n":1e400})"),
            std::string::npos)
      << answer;
}

using testing::kSanitized;

// A run keeps only the steps it writes: a long answer takes no more memory
// than a short one. (A sanitizer's allocator keeps what is freed for a while:
// there only the steps are counted.)
TEST(AgentRunsHeadless, ARunKeepsOnlyTheStepsItWrites) {
  FakeToolHost f;
  const json text_line = {
      {"type", "assistant"},
      {"message", {{"content", {{{"type", "text"}, {"text", "one more step of work"}}}}}}};
  // 600000 identical text steps (100000 under a sanitizer) followed by one result.
  f.scenario(
      "long",
      {{"turns",
        {{{{"flood", {{"count", kSanitized ? 100000 : 600000}, {"line", text_line}}}},
          {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", "Done."}}}}}}}});
  HeadlessSession host(f.env, f.d.path());
  f.add_agents(host, {{"long", "blank"}});
  // VmHWM in /proc/<pid>/status is the peak resident size in kB; stol skips the spaces and stops
  // at " kB", and 0 is returned if the line is missing.
  auto peak_kb = [&] {
    std::ifstream in("/proc/" + std::to_string(host.pid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0L;
  };
  // Measured after setup and before the run, so the difference is the growth the run caused.
  long before = peak_kb();
  json started = host.call("run_agent", {{"id", "long"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state;
  ASSERT_TRUE(
      eventually([&] { return run_ended(state = host.state()); }, std::chrono::seconds(60)));
  json run = find_by_id(state["runs"], started["value"]);
  EXPECT_EQ(run["status"], "ok") << run["summary"];
  // The run document holds 80 steps no matter how many the tool sent.
  EXPECT_EQ(run["log"].size(), 80u);
  if (!kSanitized) {
    // The host's peak may grow by at most 48 MiB (48 × 1024 kB) over the whole flood.
    EXPECT_LT(peak_kb() - before, 48L * 1024) << "the host's peak grew from " << before << " kB";
  }
}

}  // namespace
}  // namespace zarn
