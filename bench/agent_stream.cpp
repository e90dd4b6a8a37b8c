// Stream processing of an agent run: a fake agent tool writes 100,000 stream
// lines as fast as it can; the run reader handles them, answering nothing but
// keeping the run document's live log up to date on every tool step. Compared
// with `cat` of the same lines into /dev/null. Prints figures only.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/agent_supervisor.h"
#include "store/records.h"
#include "support/json.h"

namespace {

using namespace zarn;
using Clock = std::chrono::steady_clock;

class CountingSink : public EventSink {
 public:
  void emit(std::string_view, const json&) noexcept override { ++events; }
  std::atomic<long> events{0};
};

constexpr int kLines = 100000;

// Ten lines in the mix the real tool prints: one tool use, its result, seven
// text blocks and one stream event; the last line is the result.
// Without tool steps every tool line becomes a text line: reading and parsing only.
void write_lines(const std::filesystem::path& path, bool with_tools) {
  std::ofstream out(path);
  const std::string tool =
      dump({{"type", "assistant"},
            {"message", {{"content", {{{"type", "tool_use"}, {"id", "toolu_1"}, {"name", "mcp__zarn__get_overview"},
                                       {"input", {{"date", "2026-12-15"}}}}}}}}});
  const std::string tool_result =
      dump({{"type", "user"},
            {"message", {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"tool_use_id", "toolu_1"},
                                                         {"content", std::string(300, 'r')}}}}}}});
  const std::string text = dump(
      {{"type", "assistant"},
       {"message", {{"content", {{{"type", "text"}, {"text", "A sentence of the agent's answer, as it writes it."}}}}}}});
  const std::string event = dump({{"type", "stream_event"}, {"event", {{"type", "ping"}}}});
  for (int i = 0; i < kLines - 1; ++i) {
    int k = i % 10;
    out << (k == 0 ? (with_tools ? tool : text) : k == 1 ? tool_result : k == 9 ? event : text) << "\n";
  }
  out << dump({{"type", "result"}, {"subtype", "success"}, {"result", "done"}, {"total_cost_usd", 0.01}}) << "\n";
}

double run_cat(const std::filesystem::path& lines) {
  ChildLaunch launch;
  launch.argv = {"/bin/cat", lines.string()};
  launch.env = {"PATH=/usr/bin:/bin"};
  launch.pipe_stdout = false;
  launch.pipe_stderr = false;
  auto start = Clock::now();
  auto child = ChildProcess::spawn(launch);
  child->wait_for(std::chrono::seconds(60));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double run_agent_once(const std::filesystem::path& dir, const std::string& lines, int n) {
  auto data = dir / ("data-" + std::to_string(n));
  std::filesystem::create_directories(data);
  CountingSink sink;
  auto store = WorkspaceStore::open(data / "zdx.sqlite3");
  auto sup = std::make_shared<AgentSupervisor>(sink, store);
  AgentToolContext ctx;
  ctx.search_path = (dir / "bin").string() + ":/usr/bin:/bin";
  ctx.base_env = {"PATH=/usr/bin:/bin", "BENCH_LINES=" + (dir / lines).string(),
                  "ZDX_MCP_SERVER=/nonexistent/server.mjs"};
  ctx.data_dir = data;
  ctx.database_path = data / "zdx.sqlite3";
  sup->tool_context = [ctx] { return ctx; };
  put_doc_row(*store, kAiAccounts, {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}});
  put_doc_row(*store, kAgents, {{"id", "bench"}, {"base", "blank"}, {"accountId", "ai-1"}});

  auto start = Clock::now();
  std::string run_id = start_run(sup, "bench", "the benchmark");
  std::optional<json> run;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run = get_doc(*store, kRuns, run_id);
  } while (run && run->value("status", "") == "running");
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!run || run->value("status", "") != "ok") std::fprintf(stderr, "the run failed: %s\n", run ? dump(*run).c_str() : "");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // its last threads end
  return seconds;
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / ("zarn-bench-agent-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "bin");
  write_lines(dir / "lines.jsonl", true);
  write_lines(dir / "plain.jsonl", false);
  // The fake tool: takes its task, prints every line, and leaves when its input ends.
  {
    std::ofstream fake(dir / "bin" / "claude");
    fake << "#!/bin/sh\nhead -n 1 >/dev/null\ncat \"$BENCH_LINES\"\ncat >/dev/null\n";
  }
  chmod((dir / "bin" / "claude").c_str(), 0755);

  const int rounds = 3;
  double best_run = 1e9, best_plain = 1e9, best_cat = 1e9;
  for (int i = 0; i < rounds; ++i) {
    best_run = std::min(best_run, run_agent_once(dir, "lines.jsonl", i));
    best_plain = std::min(best_plain, run_agent_once(dir, "plain.jsonl", rounds + i));
    best_cat = std::min(best_cat, run_cat(dir / "lines.jsonl"));
  }
  auto size = std::filesystem::file_size(dir / "lines.jsonl");
  std::printf("stream lines: %d (%.1f MB, a tool step every 10 lines: %d live-log writes)\n", kLines,
              size / 1e6, kLines / 10);
  std::printf("run reader:  %.3f s  %10.0f lines/s  (whole run: spawn, reading, live log, end)\n", best_run,
              kLines / best_run);
  std::printf("run reader, no tool steps: %.3f s  %10.0f lines/s  (reading and parsing only)\n", best_plain,
              kLines / best_plain);
  std::printf("cat >/dev/null:  %.3f s  %10.0f lines/s\n", best_cat, kLines / best_cat);
  std::printf("ratio run reader/cat (time): %.1f\n", best_run / best_cat);
  std::filesystem::remove_all(dir);
  return 0;
}
