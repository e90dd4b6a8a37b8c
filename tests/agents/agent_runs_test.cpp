/*
 * Drives whole agent runs through the supervisor with a fake claude tool. The tool plays back
 * per-agent scenarios: turns of steps such as text, tool use, permission asks, results, sleeps and
 * exits. It records how it was started and every line it read on stdin, and the tests read these
 * back through the fixture. The tests follow a run from run_agent through its run document, live
 * log and events to finalise_run. They cover permission answers, start failures, how the tool's
 * ending decides status and summary, watchdogs and stopping, concurrent starts, retry scheduling,
 * trimming of old runs and the coordinator's reply message. end_with skips the process loop and
 * hands finalise_run a chosen outcome.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "agents/agent_bases.h"
#include "agents/stream_messages.h"
#include "run_fixture.h"
#include "runtime/run_end.h"
#include "support/time_text.h"
#include "support/user_error.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::RunFixture;

// A scenario step that makes the tool emit a successful result with the given text and cost.
json result_ok(const std::string& text, double cost = 0.25) {
  return {
      {"result",
       {{"subtype", "success"}, {"is_error", false}, {"result", text}, {"total_cost_usd", cost}}}};
}
// A step that emits the session's init message; the run takes its model and MCP server states from
// it, as the first log entry below shows.
json init_step() {
  return {{"init",
           {{"model", "claude-test-1"},
            {"mcp_servers", {{{"name", "zarn"}, {"status", "connected"}}}}}}};
}

TEST(AgentRuns, RunAgentRecordsTheRunWhileItWorksAndAtItsEnd) {
  RunFixture f;
  f.add_agent("notes", "notes", {{"co", "co1"}});
  put_doc_row(*f.t.app.store, kCompanies, {{"id", "co1"}, {"name", "Acme"}, {"role", "CTO"}});
  // The 400 ms sleep keeps the run alive long enough to check its running state and live log.
  f.scenario("notes",
             {{"turns",
               {{init_step(),
                 {{"tool_use",
                   {{"name", "mcp__zarn__get_overview"}, {"input", {{"date", "2026-12-15"}}}}}},
                 {{"tool_use", {{"name", "ToolSearch"}, {"input", {{"query", "x"}}}}}},
                 {{"sleep_ms", 400}},
                 {{"text", "  Two notes analysed.  "}},
                 result_ok("  Done: two notes.  ", 0.0123)}}}});
  // Cleared so the event count at the end covers only this run.
  f.t.events.clear();
  auto started = testing::call(f.t.app, "run_agent", {{"id", "notes"}});
  ASSERT_TRUE(started.ok) << started.error;
  std::string run_id = started.value;
  // A run id is run-, eight hex digits, a dash and one more hex digit.
  EXPECT_TRUE(std::regex_match(run_id, std::regex("run-[0-9a-f]{8}-[0-9a-f]")));

  // While it works: busy, listed as running, and its live log holds the tool step.
  json running = f.doc(kRuns, run_id);
  EXPECT_EQ(running["status"], "running");
  EXPECT_EQ(running["agentId"], "notes");
  EXPECT_EQ(running["agent"], "notes agent");
  EXPECT_EQ(running["co"], "co1");
  EXPECT_EQ(running["reason"], "you, from the app");
  EXPECT_TRUE(running["sort"].is_number_float());
  EXPECT_TRUE(f.doc(kAgents, "notes")["busy"]);
  EXPECT_EQ(testing::call(f.t.app, "get_state").value["running"], json({"notes"}));
  // While the tool sleeps, the live log grows to two entries, the init line and the zarn tool
  // step; ToolSearch never shows up in the final log either.
  EXPECT_TRUE(eventually([&] { return f.doc(kRuns, run_id)["log"].size() == 2; }));
  json live = f.doc(kRuns, run_id)["log"];
  EXPECT_EQ(live[1]["kind"], "tool");
  // An mcp__zarn__ tool is shown as Zarn · plus its name with underscores as spaces, and its date
  // input becomes the detail.
  EXPECT_EQ(live[1]["text"], "Zarn · get overview");
  EXPECT_EQ(live[1]["detail"], "2026-12-15");
  // A second start of a busy agent is refused.
  EXPECT_EQ(testing::call(f.t.app, "run_agent", {{"id", "notes"}}).error,
            "that agent is already running");

  json run = f.wait_end("notes", run_id);
  EXPECT_EQ(run["status"], "ok");
  // Both the summary and the logged text are trimmed of surrounding spaces.
  EXPECT_EQ(run["summary"], "Done: two notes.");
  EXPECT_EQ(run["cost"], 0.0123);
  EXPECT_EQ(run["model"], "claude-test-1");
  ASSERT_EQ(run["log"].size(), 3u);
  EXPECT_EQ(run["log"][0],
            json({{"kind", "meta"}, {"text", "session ready · claude-test-1 · zarn: connected"}}));
  EXPECT_EQ(run["log"][1]["kind"], "tool");
  EXPECT_EQ(run["log"][2], json({{"kind", "text"}, {"text", "Two notes analysed."}}));
  EXPECT_TRUE(parse_time_text_ms(run["endedAt"].get<std::string>()));

  json agent = f.doc(kAgents, "notes");
  EXPECT_EQ(agent["busy"], false);
  EXPECT_EQ(agent["status"], "running");
  EXPECT_EQ(agent["lastError"], nullptr);
  EXPECT_EQ(agent["retries"], 0);
  EXPECT_EQ(agent["retryAt"], nullptr);
  EXPECT_TRUE(
      std::regex_match(agent["last"].get<std::string>(), std::regex("[0-2][0-9]:[0-5][0-9]")));
  // A successful run stamps lastSuccessAt with the same time as lastRunAt.
  EXPECT_EQ(agent["lastSuccessAt"], agent["lastRunAt"]);
  EXPECT_EQ(testing::call(f.t.app, "get_state").value["running"], json::array());
  // Start, the live log, the end.
  EXPECT_EQ(f.t.events.count(), 3);

  // What the tool was given.
  json start = f.fake_start(run_id).value();
  EXPECT_EQ(start["argvError"], nullptr) << start["argvError"];
  EXPECT_EQ(start["cwd"], (f.t.dir.path() / "rooms" / "notes").string());
  // No credential variable reached the tool's environment.
  EXPECT_EQ(start["env"]["credentialVarsPresent"], json::array());
  EXPECT_EQ(start["env"]["CLAUDE_CONFIG_DIR"], (f.t.dir.path() / "accounts" / "ai-1").string());
  EXPECT_EQ(start["env"]["PATH"], f.ctx.search_path);
  json zarn_env = start["mcpConfig"]["mcpServers"]["zarn"]["env"];
  EXPECT_EQ(zarn_env, json({{"ZDX_DB", f.t.db_path().string()},
                            {"ZDX_AGENT_ID", "notes"},
                            {"ZDX_RUN_ID", run_id},
                            {"ZDX_COMPANY_ID", "co1"}}));
  // The system prompt carries the company sentence built from the companies row named by the
  // agent's co.
  EXPECT_NE(start["argv"][11].get<std::string>().find("You work for Acme (CTO). Company id: co1."),
            std::string::npos);
  // The tool read exactly one line here, the task message.
  auto input = f.fake_stdin(run_id);
  ASSERT_EQ(input.size(), 1u);
  json task = json::parse(input[0]);
  std::string text = task["message"]["content"][0]["text"];
  std::string base_task = find_agent_base("notes").value()["task"];
  // The task is the base task, a blank line, then a note naming the run, who started it, and the
  // weekday, date, time and UTC offset.
  EXPECT_EQ(text.substr(0, base_task.size() + 2), base_task + "\n\n");
  EXPECT_TRUE(
      std::regex_match(text.substr(base_task.size() + 2),
                       std::regex("\\(Run " + run_id +
                                  ", started by: you, from the app\\. Today is "
                                  "(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day \\d{4}-\\d\\d-\\d\\d "
                                  "\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d\\.\\)")))
      << text;
}

TEST(AgentRuns, PermissionRequestsAreAnsweredAsDecided) {
  RunFixture f;
  f.add_agent("attention", "attention");
  // A nested input with mixed key order checks that an allowed request gets its input echoed back
  // unchanged.
  json input = {{"z", 1}, {"a", {{"nested", {1.5, "two"}}}}};
  f.scenario(
      "attention",
      {{"turns",
        {{{{"ask", {{"id", "r1"}, {"tool_name", "mcp__zarn__get_overview"}, {"input", input}}},
           {"expect", "allow"}},
          {{"ask", {{"id", "r2"}, {"tool_name", "mcp__zarn__list"}}}, {"expect", "allow"}},
          {{"ask", {{"id", "r3"}, {"tool_name", "Bash"}, {"input", {{"command", "ls"}}}}},
           {"expect", "deny"}},
          {{"ask",
            {{"id", "r4"},
             {"tool_name", "mcp__claude_ai_Slack__send_message"},
             {"input", json::object()}}},
           {"expect", "deny"}},
          {{"ask",
            {{"id", "r5"},
             {"tool_name", "mcp__claude_ai_Slack__archive_channel"},
             {"input", json::object()}}},
           {"expect", "deny"}},
          {{"ask",
            {{"id", "r6"},
             {"tool_name", "mcp__claude_ai_Slack__archive_channel"},
             {"input", json::object()}}},
           {"expect", "deny"}},
          {{"control", {{"id", "c1"}, {"subtype", "interrupt"}}}},
          result_ok("ok")}}}});
  std::string run_id = f.start("attention");
  json run = f.wait_end("attention", run_id);
  ASSERT_EQ(run["status"], "ok") << run["summary"];

  const std::string ask = "The user has not approved this yet; a proposal was filed.";
  auto input_lines = f.fake_stdin(run_id);
  // Eight lines: the task, six permission answers and the answer to the interrupt.
  ASSERT_EQ(input_lines.size(), 8u);
  std::vector<std::string> expected = {
      control_permission_response("r1", true, input),
      control_permission_response("r2", true, nullptr),
      control_permission_response("r3", false, "Bash is outside what Zarn agents may use"),
      control_permission_response(
          "r4", false, "mcp__claude_ai_Slack__send_message is never allowed for this agent"),
      control_permission_response("r5", false, ask),
      control_permission_response("r6", false, ask),
      control_error_response("c1")};
  // input_lines[0] is the task, so the answers start at index 1; the lines are read without their
  // newline, which the response builders include.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(input_lines[i + 1] + "\n", expected[i]) << i;
  // The exact bytes of one answer: compact, with keys sorted.
  EXPECT_EQ(input_lines[2],
            "{\"response\":{\"request_id\":\"r2\",\"response\":{\"behavior\":\"allow\","
            "\"updatedInput\":null},\"subtype\":\"success\"},\"type\":\"control_response\"}");

  std::vector<json> kinds;
  for (const auto& s : run["log"]) kinds.push_back(s);
  // The allowed requests leave no log entry; the four entries are the Bash and Slack-send denials,
  // then the two asks.
  ASSERT_EQ(kinds.size(), 4u);
  EXPECT_EQ(kinds[0],
            json({{"kind", "denied"}, {"text", "Bash: Bash is outside what Zarn agents may use"}}));
  EXPECT_EQ(kinds[2],
            json({{"kind", "asked"},
                  {"text", "attention agent wants to use mcp__claude_ai_Slack__archive_channel"}}));

  // One proposal per ask, even for the same tool.
  auto proposals = list_docs(*f.t.app.store, kProposals);
  ASSERT_EQ(proposals.size(), 2u);
  for (const auto& p : proposals) {
    EXPECT_TRUE(
        std::regex_match(p["id"].get<std::string>(), std::regex("ask-[0-9a-f]{8}-[0-9a-f]")));
    EXPECT_EQ(p["action"], "allow-tool");
    EXPECT_EQ(p["tool"], "mcp__claude_ai_Slack__archive_channel");
    EXPECT_EQ(p["agentId"], "attention");
    EXPECT_EQ(p["agent"], "attention agent");
    EXPECT_EQ(p["co"], nullptr);
    EXPECT_EQ(p["status"], "open");
    EXPECT_EQ(p["text"],
              "attention agent wants to use mcp__claude_ai_Slack__archive_channel. It was stopped "
              "this time. Allow it for the next run?");
  }
  EXPECT_NE(proposals[0]["id"], proposals[1]["id"]);
}

TEST(AgentRuns, StartErrorsAreRecordedOnTheAgent) {
  struct Case {
    const char* what;
    std::function<void(RunFixture&)> setup;
    std::string expect;
    std::string agent_id = "a1";
  };
  // Each setup breaks one precondition of a start, and the message is checked both as thrown and
  // as stored on the agent.
  const std::vector<Case> cases = {
      {"no account, no name",
       [](RunFixture& f) {
         // Written directly rather than through add_agent, so the agent has no account and no
         // name.
         put_doc_row(*f.t.app.store, kAgents, {{"id", "a1"}, {"base", "blank"}});
       },
       "This agent has no account yet — pick one in the agent builder"},
      {"removed account",
       [](RunFixture& f) {
         f.add_agent("a1", "blank", {{"accountId", "ai-gone"}});
       },
       "the account for this agent was removed"},
      {"pending account",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         patch_doc_merge(*f.t.app.store, kAiAccounts, "ai-1", {{"status", "pending"}});
       },
       "Claude · Work is not signed in — sign it in from Setup"},
      {"codex account",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         patch_doc_merge(*f.t.app.store, kAiAccounts, "ai-1", {{"provider", "codex"}});
       },
       "Claude · Work is a Codex account, and Codex cannot reach Zarn's tools without a person "
       "approving "
       "each one. Move this agent to a Claude account."},
      {"claude missing",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         f.ctx.search_path = "/usr/bin:/bin";
       },
       "claude is not installed on this computer"},
      {"node missing",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         // The fakes folder holds a claude that is found, so the next missing piece, node, is what
         // gets reported.
         f.ctx.search_path = testing::source_path("tests/fakes/bin").string();
       },
       "node is not installed on this computer"},
      {"no tool server",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         std::erase_if(f.ctx.base_env,
                       [](const std::string& e) { return e.rfind("ZDX_MCP_SERVER=", 0) == 0; });
       },
       "the Zarn MCP server is not built — run `npm run build:mcp`"},
      {"agent id leaves its folder", [](RunFixture& f) { f.add_agent("../x", "blank"); },
       "that id cannot be used as a folder name", "../x"},
      {"account id leaves its folder",
       [](RunFixture& f) {
         put_doc_row(*f.t.app.store, kAiAccounts,
                     {{"id", ".."}, {"provider", "claude"}, {"status", "connected"}});
         f.add_agent("a1", "blank", {{"accountId", ".."}});
       },
       "that id cannot be used as a folder name"},
      {"tool that cannot be run",
       [](RunFixture& f) {
         f.add_agent("a1", "blank");
         // Mode 0644 leaves the file without execute permission: it is found on the path, but the
         // spawn fails.
         testing::write_file(f.fake_home.path() / "claude", "#!/bin/sh\n", 0644);
         f.ctx.search_path = f.fake_home.path().string() + ":/usr/bin";
       },
       "could not start the agent: permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    c.setup(f);
    f.t.events.clear();
    std::string error;
    try {
      f.start(c.agent_id);
    } catch (const UserError& e) {
      error = e.what();
    }
    // Whatever failed, the agent carries the message, is not busy and has an attempt time. One
    // event is sent and no run is recorded. The tool never started, because no log folder exists,
    // and no folder was made from ../x.
    EXPECT_EQ(error, c.expect);
    json agent = f.doc(kAgents, c.agent_id);
    EXPECT_EQ(agent["lastError"], c.expect);
    EXPECT_EQ(agent["busy"], false);
    EXPECT_TRUE(agent["lastAttemptAt"].is_string());
    EXPECT_EQ(f.t.events.count(), 1);
    EXPECT_TRUE(list_docs(*f.t.app.store, kRuns).empty());
    EXPECT_FALSE(f.t.app.supervisor->is_agent_running(c.agent_id));
    EXPECT_FALSE(std::filesystem::exists(f.fake_home.path() / "log"));
    EXPECT_FALSE(std::filesystem::exists(f.t.dir.path() / "x"));
  }

  {
    // The run cannot be recorded after its process started: the process goes too.
    RunFixture f;
    f.add_agent("a1", "blank");
    f.scenario("a1", {{"turns", {{{{"sleep_ms", 60000}}}}}});
    // The trigger aborts every insert into the runs collection, so recording the run fails after
    // the process was spawned.
    testing::run_shell(
        "sqlite3 " + f.t.db_path().string() +
        " \"CREATE TRIGGER no_runs BEFORE INSERT ON docs WHEN NEW.collection = 'runs' "
        "BEGIN SELECT RAISE(ABORT, 'runs are full'); END;\"");
    std::string error;
    try {
      f.start("a1");
    } catch (const UserError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("runs are full"), std::string::npos) << error;
    EXPECT_EQ(f.doc(kAgents, "a1")["lastError"], error);
    EXPECT_EQ(f.doc(kAgents, "a1")["busy"], false);
    EXPECT_FALSE(f.t.app.supervisor->is_agent_running("a1"));
    auto log_dir = f.fake_home.path() / "log";
    // If the tool got far enough to log its start, no live process may remain in its group.
    if (std::filesystem::exists(log_dir))
      for (const auto& entry : std::filesystem::directory_iterator(log_dir))
        for (const auto& e : testing::read_json_lines(entry.path())) {
          if (e["ev"] == "start") {
            EXPECT_EQ(testing::live_in_group(e["pgid"].get<pid_t>()), 0);
          }
        }
  }

  RunFixture f;
  // An unknown agent is refused without creating a document; stopping one answers null.
  EXPECT_EQ(testing::call(f.t.app, "run_agent", {{"id", "ghost"}}).error, "no agent ghost");
  EXPECT_FALSE(get_doc(*f.t.app.store, kAgents, "ghost"));
  EXPECT_EQ(testing::call(f.t.app, "stop_agent", {{"id", "ghost"}}).value, nullptr);
}

TEST(AgentRuns, HowTheToolEndsDecidesTheOutcome) {
  struct Case {
    const char* what;
    const char* steps;  // JSON
    std::string status;
    std::string summary;
  };
  // A failed result uses its text when that text is a string, else names the subtype, else falls
  // back to a generic message. A success flagged is_error counts as a failure. A success without
  // text takes the last trimmed assistant text, but an explicit blank result gives an empty
  // summary. Unreadable lines, unknown messages and a 200000-character line are read past. Invalid
  // UTF-8 ends the reading. A leftover process holding the output does not keep the run alive.
  const std::vector<Case> cases = {
      {"exit without result", R"([{"text": "half"}, {"exit": 3}])", "error",
       "the agent stopped before finishing"},
      {"failed result with text",
       R"([{"result": {"subtype": "error_during_execution", "is_error": true, "result": "boom"}}])",
       "error", "boom"},
      {"failed result without text", R"([{"result": {"subtype": "error_max_turns", "result": 3}}])",
       "error", "the run ended with error_max_turns"},
      {"failed result without subtype", R"([{"result": {"is_error": true}}])", "error",
       "the run ended with an error"},
      {"success flagged as error",
       R"([{"result": {"subtype": "success", "is_error": true, "result": "Invalid key"}}])",
       "error", "Invalid key"},
      {"success without result text keeps the last text",
       R"([{"text": "first"}, {"text": " last "}, {"result": {"subtype": "success"}}])", "ok",
       "last"},
      {"success with an empty result text",
       R"([{"text": "said"}, {"result": {"subtype": "success", "result": " "}}])", "ok", ""},
      {"garbage, odd messages and a long line are read past",
       R"([{"raw": "not json"}, {"raw": "[1,2]"}, {"raw": "{\"type\":\"system\",\"subtype\":\"other\"}"},
           {"raw": "{\"type\":\"assistant\",\"message\":{\"content\":\"no array\"}}"},
           {"big_text": 200000}, {"result": {"subtype": "success", "result": "read on"}}])",
       "ok", "read on"},
      {"invalid UTF-8 ends the output",
       R"([{"bytes_hex": "7b2274797065223a22617373697374616e74227dff0a"},
           {"result": {"subtype": "success", "result": "never seen"}}])",
       "error", "the agent stopped before finishing"},
      {"a process left holding the output does not keep the run alive",
       R"([{"grandchild": {"seconds": 600}}, {"text": "bye"}, {"exit": 0}])", "error",
       "the agent stopped before finishing"},
      {"a result with a process left behind",
       R"([{"grandchild": {"seconds": 600}}, {"result": {"subtype": "success", "result": "fine"}}])",
       "ok", "fine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    f.add_agent("a1", "blank");
    f.scenario("a1", {{"turns", json::array({json::parse(c.steps)})}});
    std::string run_id = f.start("a1");
    json run = f.wait_end("a1", run_id);
    EXPECT_EQ(run["status"], c.status);
    EXPECT_EQ(run["summary"], c.summary);
    EXPECT_EQ(f.doc(kAgents, "a1")["busy"], false);
  }
}

TEST(AgentRuns, ToolThatExitsBeforeItsTask) {
  RunFixture f;
  f.add_agent("a1", "blank");
  // beforeTask exit makes the tool quit before reading its task.
  f.scenario("a1", {{"beforeTask", "exit"}, {"turns", json::array()}});
  std::string run_id = f.start("a1");
  json run = f.wait_end("a1", run_id);
  EXPECT_EQ(run["status"], "error");
  // Whether the task still fitted into the pipe before the tool was gone is a race.
  EXPECT_TRUE(run["summary"] == "the agent closed before it got its task" ||
              run["summary"] == "the agent stopped before finishing")
      << run["summary"];
  // Nothing was logged, because the tool emitted nothing.
  EXPECT_EQ(run["log"], json::array());
}

// A tool that stops taking its input does not hold up the run: the answer
// to its request, far larger than the pipe holds, stalls only the writer,
// which ends the tool, and the run ends at once rather than at the silence limit.
TEST(AgentRuns, AToolThatStopsReadingEndsItsRun) {
  RunFixture f;
  // The silence limit is set far above the stall limit, so only the stalled write can end this run
  // quickly.
  f.t.app.supervisor->timings.silence_limit_ms = 60000;
  f.t.app.supervisor->timings.input_stall_limit = std::chrono::milliseconds(300);
  f.add_agent("attention", "attention");
  json request = {{"type", "control_request"},
                  {"request_id", "r1"},
                  {"request",
                   {{"subtype", "can_use_tool"},
                    {"tool_name", "mcp__zarn__get_overview"},
                    {"input", {{"text", std::string(1 << 20, 'x')}}}}}};
  f.scenario(
      "attention",
      {{"turns", {{{{"stop_reading", true}}, {{"raw", request.dump()}}, {{"sleep_ms", 600000}}}}}});
  std::string run_id = f.start("attention");
  json run = f.wait_end("attention", run_id);
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["summary"], "the agent stopped before finishing");
}

// Eight threads start the same agent at once; the test expects exactly one run id and seven
// refusals.
TEST(AgentRuns, TwoStartsAtOnceRunOneProcess) {
  RunFixture f;
  f.add_agent("a1", "blank");
  f.scenario("a1", {{"turns", {{{{"sleep_ms", 300}}, result_ok("once")}}}});
  std::vector<std::string> outcomes(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < outcomes.size(); ++i)
    threads.emplace_back([&, i] {
      try {
        outcomes[i] = f.start("a1");
      } catch (const UserError& e) {
        outcomes[i] = e.what();
      }
    });
  for (auto& t : threads) t.join();
  std::string run_id;
  int refused = 0;
  for (const auto& o : outcomes) {
    if (o == "that agent is already running") {
      ++refused;
    } else {
      run_id = o;
    }
  }
  EXPECT_EQ(refused, 7);
  f.wait_end("a1", run_id);
  EXPECT_EQ(list_docs(*f.t.app.store, kRuns).size(), 1u);
  // A single log file from the tool means only one process was started.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.fake_home.path() / "log"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(AgentRuns, WatchdogAndStopEndRuns) {
  struct Case {
    const char* what;
    json scenario;
    bool stop_after_result;
    bool stop_midway;
    std::string status;
    std::string summary;
  };
  // Each summary names the default limit even where the test shortens it. The heartbeat keeps the
  // silence watchdog quiet, so only the time limit can end that case. A stop after the result
  // still reads Stopped by you. With no stop, a tool that ignores the end of its input is killed
  // after the exit wait, and its result stands as ok.
  const std::vector<Case> cases = {
      {"silence",
       {{"turns", {{{{"text", "t"}}, {{"sleep_ms", 10000}}}}}},
       false,
       false,
       "error",
       "Stopped: no progress for 6 minutes"},
      {"time limit",
       {{"turns", {{{{"heartbeat", {{"every_ms", 100}, {"for_ms", 10000}}}}}}}},
       false,
       false,
       "error",
       "Stopped after 15 minutes, the most a run may take"},
      {"stopped by the user",
       {{"turns", {{{{"sleep_ms", 600}}, {{"sleep_ms", 600}}}}}},
       false,
       true,
       "error",
       "Stopped by you"},
      {"stopped after the result",
       {{"exitOnEof", false}, {"turns", {{result_ok("done")}}}},
       true,
       false,
       "error",
       "Stopped by you"},
      {"a tool ignoring the end of its input is killed",
       {{"exitOnEof", false}, {"turns", {{result_ok("done")}}}},
       false,
       false,
       "ok",
       "done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunFixture f;
    auto& timings = f.t.app.supervisor->timings;
    // Limits are shortened for single cases so the test need not wait real minutes.
    if (std::string(c.what) == "silence") timings.silence_limit_ms = 1500;
    if (std::string(c.what) == "time limit") timings.time_limit = std::chrono::milliseconds(2500);
    // A long exit wait keeps the run alive after its result, so the stop call still finds it.
    if (c.stop_after_result) f.t.app.supervisor->timings.exit_wait_checks = 1000;
    f.add_agent("a1", "blank");
    f.scenario("a1", c.scenario);
    std::string run_id = f.start("a1");
    if (c.stop_midway) {
      // Stop only once the tool has read its task, so the stop lands in the middle of its sleeps.
      ASSERT_TRUE(eventually([&] { return f.fake_stdin(run_id).size() == 1; }));
      EXPECT_EQ(testing::call(f.t.app, "stop_agent", {{"id", "a1"}}).value, nullptr);
    }
    if (c.stop_after_result) {
      // The tool logs eof once its input is closed after the result; the run must still be
      // registered at that point.
      ASSERT_TRUE(eventually([&] {
        for (const auto& e : f.fake_log(run_id))
          if (e["ev"] == "eof") return true;
        return false;
      }));
      EXPECT_TRUE(f.t.app.supervisor->is_agent_running("a1"));
      EXPECT_EQ(testing::call(f.t.app, "stop_agent", {{"id", "a1"}}).value, nullptr);
    }
    json run = f.wait_end("a1", run_id);
    EXPECT_EQ(run["status"], c.status);
    EXPECT_EQ(run["summary"], c.summary);
  }
}

// Ends a run whose loop is played by the test: a real short process, the
// outcome given.
void end_with(RunFixture& f, const std::string& agent_id, const std::string& run_id,
              RunOutcome outcome) {
  // A registered run needs a real child process, so /bin/true is spawned.
  auto run = std::make_shared<RunningRun>();
  ChildLaunch launch;
  launch.argv = {"/bin/true"};
  run->child = ChildProcess::spawn(launch);
  {
    // Registered under runs_mutex, as the supervisor would do when it starts a run itself.
    std::lock_guard<RankedMutex> guard(f.t.app.supervisor->runs_mutex);
    f.t.app.supervisor->running_runs[agent_id] = run;
  }
  // The run document is written only if missing, so a caller may prepare its own beforehand.
  if (!get_doc(*f.t.app.store, kRuns, run_id))
    put_doc_row(*f.t.app.store, kRuns,
                {{"id", run_id}, {"agentId", agent_id}, {"status", "running"}, {"sort", now_ms()}});
  finalise_run(*f.t.app.supervisor, *run, agent_id, run_id, std::move(outcome));
}

// Minutes from now until a stored time text; negative when that time is past.
double minutes_ahead(const json& text) {
  return (static_cast<double>(parse_time_text_ms(text.get<std::string>()).value()) - now_ms()) /
         60000.0;
}

TEST(AgentRuns, FailuresScheduleRetriesAndSignInErrorsStopThem) {
  RunFixture f;
  f.add_agent("a1", "blank");
  struct Step {
    int retries_after;
    double minutes;  // 0: no retry
  };
  // The wait triples from 5 minutes: 5, 15, 45. The fourth failure keeps retries at 3 and
  // schedules nothing.
  for (Step s : {Step{1, 5}, Step{2, 15}, Step{3, 45}, Step{3, 0}}) {
    end_with(f, "a1", new_id("run"), RunOutcome{.error = "the agent stopped before finishing"});
    json agent = f.doc(kAgents, "a1");
    EXPECT_EQ(agent["retries"], s.retries_after);
    EXPECT_EQ(agent["lastError"], "the agent stopped before finishing");
    if (s.minutes == 0) {
      EXPECT_EQ(agent["retryAt"], nullptr);
    } else {
      EXPECT_NEAR(minutes_ahead(agent["retryAt"]), s.minutes, 0.5);
    }
  }
  // A success resets retries and clears retryAt; a NaN cost is stored as null.
  end_with(f, "a1", "run-ok", RunOutcome{.text = "fine", .cost = std::nan(""), .model = "m"});
  json agent = f.doc(kAgents, "a1");
  EXPECT_EQ(agent["retries"], 0);
  EXPECT_EQ(agent["retryAt"], nullptr);
  EXPECT_EQ(f.doc(kRuns, "run-ok")["cost"], nullptr);
  EXPECT_EQ(f.doc(kRuns, "run-ok")["model"], "m");

  // A sign-in failure keeps the count, schedules nothing and signs the account out.
  patch_doc_merge(*f.t.app.store, kAgents, "a1", {{"retries", 1}});
  // An infinite cost is also stored as null, and the upper-case text is still taken as a sign-in
  // failure.
  end_with(f, "a1", "run-auth",
           RunOutcome{.error = "Failed: PLEASE RUN /LOGIN first", .cost = INFINITY});
  agent = f.doc(kAgents, "a1");
  EXPECT_EQ(agent["retries"], 1);
  EXPECT_EQ(agent["retryAt"], nullptr);
  EXPECT_EQ(f.doc(kAiAccounts, "ai-1")["status"], "pending");
  EXPECT_TRUE(f.doc(kAiAccounts, "ai-1")["checkedAt"].is_string());
  EXPECT_EQ(f.doc(kRuns, "run-auth")["cost"], nullptr);
  EXPECT_EQ(f.doc(kRuns, "run-auth")["summary"], "Failed: PLEASE RUN /LOGIN first");

  // Further texts that count as sign-in failures; an ordinary failure does not.
  for (const char* text : {"Invalid API key · Fix external API key", "authentication_error",
                           "Not logged in", "OAuth token has expired"})
    EXPECT_TRUE(is_auth_error(text)) << text;
  EXPECT_FALSE(is_auth_error("the agent stopped before finishing"));

  // A retry count that is not a whole non-negative number counts as none.
  patch_doc_merge(*f.t.app.store, kAgents, "a1", {{"retries", -4}});
  end_with(f, "a1", new_id("run"), RunOutcome{.error = "x"});
  // -4 counts as 0, so one failure makes it 1.
  EXPECT_EQ(f.doc(kAgents, "a1")["retries"], 1);
}

// With 300 runs stored, the new one pushes out the oldest by sort, so the count stays 300 and a
// single event is sent.
TEST(AgentRuns, OnlyTheNewestRunsAreKept) {
  RunFixture f;
  f.add_agent("a1", "blank");
  for (int i = 0; i < 300; ++i)
    put_doc_row(*f.t.app.store, kRuns,
                {{"id", "old-" + std::to_string(i)}, {"status", "ok"}, {"sort", 1000.0 + i}});
  f.t.events.clear();
  end_with(f, "a1", "run-new", RunOutcome{.text = "x"});
  auto runs = list_docs(*f.t.app.store, kRuns);
  EXPECT_EQ(runs.size(), 300u);
  EXPECT_FALSE(get_doc(*f.t.app.store, kRuns, "old-0"));
  EXPECT_TRUE(get_doc(*f.t.app.store, kRuns, "old-1"));
  // list_docs returns old-1 first, so the removed run was the lowest sort.
  EXPECT_EQ(opt_text(runs.front(), "id"), "old-1");
  EXPECT_TRUE(get_doc(*f.t.app.store, kRuns, "run-new"));
  EXPECT_EQ(f.t.events.count(), 1);
}

TEST(AgentRuns, TheChiefOfStaffsRunPostsItsReply) {
  RunFixture f;
  f.add_agent("quenby", "coordinator");
  end_with(f, "quenby", "run-1", RunOutcome{.text = "Good morning."});
  end_with(f, "quenby", "run-2", RunOutcome{.text = ""});
  end_with(f, "quenby", "run-3", RunOutcome{.error = "no", .text = "partial"});
  // Of the three coordinator runs only the first, ended ok with text, posts a message; the empty
  // text and the error post nothing.
  auto messages = list_docs(*f.t.app.store, kMessages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["from"], "quenby");
  EXPECT_EQ(messages[0]["text"], "Good morning.");
  EXPECT_EQ(messages[0]["steps"], json::array());
}

}  // namespace
}  // namespace zarn
