// Agent runs as a day of daily agents leaves them: many runs of several agents, each a
// fake agent tool printing a run's stream (a tool step every ten lines, each kept in the
// run's live log) as fast as it can, every run a document of its own. The baseline, in
// the same run: the same runs without the runtime, a plain loop that spawns the same
// tool, reads and parses the same lines and writes the same documents through the same
// store. Prints figures only.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "agents/stream_messages.h"
#include "runtime/agent_run.h"
#include "runtime/agent_supervisor.h"
#include "runtime/run_steps.h"
#include "store/records.h"
#include "support/json.h"
#include "support/text.h"
#include "support/time_text.h"
#include "support/wide_numbers.h"

namespace {

using namespace zarn;
using Clock = std::chrono::steady_clock;

class CountingSink : public EventSink {
 public:
  void emit(std::string_view, const json&) noexcept override { ++events; }
  std::atomic<long> events{0};
};

constexpr int kRunCount = 60;
constexpr int kAgentCount = 6;
constexpr int kLinesPerRun = 500;

// Ten lines in the mix the real tool prints: one tool use, its result, seven
// text blocks and one stream event; the last line is the result.
void write_lines(const std::filesystem::path& path) {
  std::ofstream out(path);
  const std::string tool = dump({{"type", "assistant"},
                                 {"message",
                                  {{"content",
                                    {{{"type", "tool_use"},
                                      {"id", "toolu_1"},
                                      {"name", "mcp__zarn__get_overview"},
                                      {"input", {{"date", "2026-12-15"}}}}}}}}});
  const std::string tool_result = dump({{"type", "user"},
                                        {"message",
                                         {{"role", "user"},
                                          {"content",
                                           {{{"type", "tool_result"},
                                             {"tool_use_id", "toolu_1"},
                                             {"content", std::string(300, 'r')}}}}}}});
  const std::string text = dump(
      {{"type", "assistant"},
       {"message",
        {{"content",
          {{{"type", "text"}, {"text", "A sentence of the agent's answer, as it writes it."}}}}}}});
  const std::string event = dump({{"type", "stream_event"}, {"event", {{"type", "ping"}}}});
  for (int i = 0; i < kLinesPerRun - 1; ++i) {
    int k = i % 10;
    out << (k == 0 ? tool : k == 1 ? tool_result : k == 9 ? event : text) << "\n";
  }
  out << dump({{"type", "result"},
               {"subtype", "success"},
               {"result", "done"},
               {"total_cost_usd", 0.01}})
      << "\n";
}

std::string agent_id(int run) { return "bench-" + std::to_string(run % kAgentCount); }

std::shared_ptr<WorkspaceStore> open_store(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  auto store = WorkspaceStore::open(data / "zdx.sqlite3");
  put_doc_row(*store, kAiAccounts,
              {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}});
  for (int a = 0; a < kAgentCount; ++a)
    put_doc_row(*store, kAgents, {{"id", agent_id(a)}, {"base", "blank"}, {"accountId", "ai-1"}});
  return store;
}

ChildLaunch fake_tool(const std::filesystem::path& dir) {
  ChildLaunch launch;
  launch.argv = {(dir / "bin" / "claude").string()};
  launch.env = {"PATH=/usr/bin:/bin", "BENCH_LINES=" + (dir / "run.jsonl").string()};
  launch.pipe_stdin = true;
  launch.pipe_stderr = false;
  return launch;
}

// Every run through the runtime, one after the other as the scheduler starts them.
double runtime_runs(const std::filesystem::path& dir, const std::string& name) {
  auto data = dir / name;
  CountingSink sink;
  auto store = open_store(data);
  auto sup = std::make_shared<AgentSupervisor>(sink, store);
  AgentToolContext ctx;
  ctx.search_path = (dir / "bin").string() + ":/usr/bin:/bin";
  ctx.base_env = {"PATH=/usr/bin:/bin", "BENCH_LINES=" + (dir / "run.jsonl").string(),
                  "ZDX_MCP_SERVER=/nonexistent/server.mjs"};
  ctx.data_dir = data;
  ctx.database_path = data / "zdx.sqlite3";
  sup->tool_context = [ctx] { return ctx; };

  auto start = Clock::now();
  for (int r = 0; r < kRunCount; ++r) {
    std::string run_id = start_run(sup, agent_id(r), "the benchmark");
    // Asked of the supervisor, which holds it in memory: reading the store that often
    // would slow the run it waits on.
    while (sup->is_agent_running(agent_id(r)))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::optional<json> run;
    while ((run = get_doc(*store, kRuns, run_id)) && run->value("status", "") == "running")
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!run || run->value("status", "") != "ok")
      std::fprintf(stderr, "the run failed: %s\n", run ? dump(*run).c_str() : "");
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the last run's threads end
  return seconds;
}

// The same runs without the runtime: spawn, read, parse, keep the steps, write the
// run's document at its start, on every tool step and at its end, and the agent's.
double plain_runs(const std::filesystem::path& dir, const std::string& name) {
  auto store = open_store(dir / name);
  auto start = Clock::now();
  for (int r = 0; r < kRunCount; ++r) {
    std::string run_id = "run-plain-" + std::to_string(r);
    auto child = ChildProcess::spawn(fake_tool(dir));
    put_doc_row(*store, kRuns,
                {{"id", run_id},
                 {"agentId", agent_id(r)},
                 {"agent", nullptr},
                 {"co", nullptr},
                 {"reason", "the benchmark"},
                 {"status", "running"},
                 {"startedAt", local_now_text()},
                 {"sort", now_ms()},
                 {"log", json::array()}});
    patch_doc_merge(*store, kAgents, agent_id(r),
                    {{"busy", true}, {"lastAttemptAt", local_now_text()}});
    child->write_stdin("Do your job.\n");
    FILE* out = fdopen(dup(child->stdout_fd()), "r");
    std::vector<json> steps;
    std::string text;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, out) > 0) {
      json message = parse_json_keeping_wide_numbers(line);
      if (!message.is_object()) continue;
      auto type = opt_text(message, "type");
      if (type == "result") break;
      if (type != "assistant") continue;
      const json* inner = opt_object(message, "message");
      const json* content = inner ? opt_array(*inner, "content") : nullptr;
      if (content == nullptr) continue;
      for (const auto& block : *content) {
        auto kind = opt_text(block, "type");
        if (kind == "text") {
          text = trim_white(opt_text(block, "text").value_or(""));
          keep_step(steps, text_step(text));
        } else if (kind == "tool_use") {
          auto described = describe_tool_call(opt_text(block, "name").value_or("tool"),
                                              field_or_null(block, "input"));
          keep_step(steps, tool_step(described.label, described.detail));
          patch_doc_merge(*store, kRuns, run_id, {{"log", last_run_steps(steps)}});
        }
      }
    }
    std::free(line);
    std::fclose(out);
    child->close_stdin();
    child->wait_for(std::chrono::seconds(60));
    patch_doc_merge(*store, kRuns, run_id,
                    {{"status", "ok"},
                     {"endedAt", local_now_text()},
                     {"summary", "done"},
                     {"cost", 0.01},
                     {"model", nullptr},
                     {"log", last_run_steps(steps)}});
    patch_doc_merge(
        *store, kAgents, agent_id(r),
        {{"busy", false}, {"lastRunAt", local_now_text()}, {"lastSuccessAt", local_now_text()}});
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  auto dir =
      std::filesystem::temp_directory_path() / ("zarn-bench-agent-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "bin");
  write_lines(dir / "run.jsonl");
  // The fake tool: takes its task, prints every line, and leaves when its input ends.
  {
    std::ofstream fake(dir / "bin" / "claude");
    fake << "#!/bin/sh\nhead -n 1 >/dev/null\ncat \"$BENCH_LINES\"\ncat >/dev/null\n";
  }
  chmod((dir / "bin" / "claude").c_str(), 0755);

  const int rounds = 2;
  double best_runtime = 1e9, best_plain = 1e9;
  for (int i = 0; i < rounds; ++i) {
    best_runtime = std::min(best_runtime, runtime_runs(dir, "runtime-" + std::to_string(i)));
    best_plain = std::min(best_plain, plain_runs(dir, "plain-" + std::to_string(i)));
  }
  const long lines = static_cast<long>(kRunCount) * kLinesPerRun;
  std::printf(
      "%d runs of %d agents, %d stream lines each (%ld in all), a tool step every 10 lines: "
      "%d live-log writes into each run's own document, best of %d\n",
      kRunCount, kAgentCount, kLinesPerRun, lines, kLinesPerRun / 10, rounds);
  std::printf("runtime:  %.3f s  %6.1f ms a run  %10.0f lines/s  (start, reading, live log, end)\n",
              best_runtime, best_runtime * 1000 / kRunCount, lines / best_runtime);
  std::printf(
      "baseline, the same runs without the runtime (spawn, read, parse, the same writes):  "
      "%.3f s  %6.1f ms a run  %10.0f lines/s\n",
      best_plain, best_plain * 1000 / kRunCount, lines / best_plain);
  std::printf("ratio runtime/baseline (time): %.2f\n", best_runtime / best_plain);
  std::filesystem::remove_all(dir);
  return 0;
}
