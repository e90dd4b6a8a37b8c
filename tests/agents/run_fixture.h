/*
 * Provides helpers for tests that run agents: source paths, a thread count from /proc/self/task,
 * and a JSON-lines reader. RunFixture builds a TestApp and points its supervisor's tool context at
 * the fake binaries and a fake home, shortens the supervisor timings and stores an AI account. A
 * test adds agents and writes a scenario per agent, then starts a run. wait_end then checks that
 * the run ended, threads returned to the baseline and the run's process group is empty. fake_log,
 * fake_start and fake_stdin read what the fake tool logged per run.
 */
#pragma once
// A workspace with an AI account, the fake agent tool on the search path and
// short run limits, for tests that run agents for real.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/agent_supervisor.h"
#include "store/records.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn::testing {

// ZARN_SOURCE_DIR is a compile-time definition naming the source tree root.
inline std::filesystem::path source_path(const std::string& relative) {
  return std::filesystem::path(ZARN_SOURCE_DIR) / relative;
}

// Each entry of /proc/self/task is one thread of this process.
inline int thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Children are forked from one thread that lives as long as the process:
// count the threads once it is there.
inline int thread_count_after_a_spawn() {
  // Spawning /bin/true once makes sure the long-lived forking thread exists, so it is part of the
  // baseline and does not count as left behind later.
  ChildLaunch launch;
  launch.argv = {"/bin/true"};
  run_captured(launch, std::chrono::seconds(10));
  return thread_count();
}

// A missing file gives an empty vector and blank lines are skipped; a malformed line throws from
// json::parse.
inline std::vector<json> read_json_lines(const std::filesystem::path& path) {
  std::vector<json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(json::parse(line));
  return lines;
}

struct RunFixture {
  TestApp t;
  TempDir fake_home;
  AgentToolContext ctx;
  // Members initialise in declaration order, so the baseline is taken after t, and the app's own
  // threads are counted in it.
  int baseline_threads = thread_count_after_a_spawn();

  RunFixture() {
    std::filesystem::create_directories(fake_home.path() / "scenarios");
    std::filesystem::create_directories(fake_home.path() / "home");
    // The fakes directory comes first, so its agent tool is found before anything in the system
    // directories.
    ctx.search_path = source_path("tests/fakes/bin").string() + ":/usr/bin:/bin";
    ctx.base_env = {"PATH=/usr/bin:/bin",
                    "HOME=" + (fake_home.path() / "home").string(),
                    "FAKE_AGENT_HOME=" + fake_home.path().string(),
                    "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                    "ANTHROPIC_API_KEY=leak",
                    "CLAUDE_CODE_OAUTH_TOKEN=leak",
                    "CLAUDECODE=1"};
    ctx.data_dir = t.dir.path();
    ctx.database_path = t.db_path();
    auto& sup = *t.app.supervisor;
    // The lambda captures this and returns ctx by value on each call, so edits to ctx after
    // construction reach later runs. The fixture must outlive every use of the supervisor.
    sup.tool_context = [this] { return ctx; };
    sup.timings.watchdog_interval = std::chrono::milliseconds(50);
    // Well above the time a Node tool needs to start on a busy machine.
    sup.timings.silence_limit_ms = 5000;
    sup.timings.time_limit = std::chrono::milliseconds(30000);
    // Ten checks 20 ms apart give a child about 200 ms to exit.
    sup.timings.exit_wait_checks = 10;
    sup.timings.exit_wait_step = std::chrono::milliseconds(20);
    put_doc_row(*t.app.store, kAiAccounts,
                {{"id", "ai-1"},
                 {"provider", "claude"},
                 {"label", "Claude · Work"},
                 {"status", "connected"}});
  }

  ~RunFixture() {
    // Detached run threads use this app: let them end before it goes.
    EXPECT_TRUE(eventually([&] { return thread_count() <= baseline_threads; }))
        << "threads left behind: " << thread_count() - baseline_threads;
  }

  // extra is merged at top level and replaces defaults whole; passing a config replaces the empty
  // config entirely.
  json add_agent(const std::string& id, const std::string& base, json extra = json::object()) {
    json doc = {{"id", id},
                {"name", id + " agent"},
                {"base", base},
                {"accountId", "ai-1"},
                {"status", "running"},
                {"config", json::object()}};
    doc.update(extra);
    put_doc_row(*t.app.store, kAgents, doc);
    return doc;
  }

  // One file per agent id, in the scenarios directory of the fake home whose path is given in
  // FAKE_AGENT_HOME.
  void scenario(const std::string& agent_id, const json& s) {
    std::ofstream(fake_home.path() / "scenarios" / (agent_id + ".json")) << s.dump();
  }

  std::string start(const std::string& agent_id, const std::string& reason = "a test") {
    return start_run(t.app.supervisor, agent_id, reason);
  }

  // Answers a null json when the document does not exist.
  json doc(std::string_view collection, std::string_view id) {
    return get_doc(*t.app.store, collection, id).value_or(json());
  }

  // Waits for the run's end, its threads and its processes; answers the run document.
  json wait_end(const std::string& agent_id, const std::string& run_id) {
    // Both must hold: the supervisor no longer tracks the agent, and the run document has left the
    // running status.
    EXPECT_TRUE(eventually([&] {
      return !t.app.supervisor->is_agent_running(agent_id) &&
             opt_text(doc(kRuns, run_id), "status") != "running";
    })) << "the run did not end";
    EXPECT_TRUE(eventually([&] { return thread_count() <= baseline_threads; }))
        << "threads left behind";
    // The process check runs only when the fake logged a start event. It uses that event's pgid,
    // or 0 if the field is absent.
    if (auto start_ev = fake_start(run_id)) {
      pid_t pgid = start_ev->value("pgid", 0);
      EXPECT_TRUE(eventually([&] { return live_in_group(pgid) == 0; })) << "processes left behind";
    }
    return doc(kRuns, run_id);
  }

  std::vector<json> fake_log(const std::string& run_id) {
    return read_json_lines(fake_home.path() / "log" / (run_id + ".jsonl"));
  }
  std::optional<json> fake_start(const std::string& run_id) {
    for (const auto& e : fake_log(run_id))
      if (e["ev"] == "start") return e;
    return std::nullopt;
  }
  std::vector<std::string> fake_stdin(const std::string& run_id) {
    std::vector<std::string> lines;
    for (const auto& e : fake_log(run_id))
      if (e["ev"] == "stdin") lines.push_back(e["line"]);
    return lines;
  }
};

}  // namespace zarn::testing
