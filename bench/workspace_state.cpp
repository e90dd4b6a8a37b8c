// get_state on a given workspace file against the raw read of the same texts, both in this
// run: the first call of a process that opened the file, the first call once the read-ahead
// the app starts at opening is done, and the best of several after it.
// Prints one line of JSON for the growth benchmark: workspace_state DATABASE.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "state_timing.h"
#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "runtime/thread_pool.h"
#include "store/collections.h"
#include "store/workspace_store.h"
#ifdef ZARN_BENCH_WINDOW_LOADS
#include "shell/state_replies.h"
#endif

namespace {

using namespace zarn;
using namespace zarn::bench;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: workspace_state DATABASE\n");
    return 2;
  }
  NullSink sink;
  InlineExecutor inline_executor;
  auto open_app = [&](std::shared_ptr<WorkspaceStore> store) {
    return AppState{store, std::make_shared<AgentSupervisor>(sink, store),
                    Host{&sink, &inline_executor, &inline_executor, &inline_executor}};
  };
  sqlite3* raw = nullptr;
  sqlite3_open(argv[1], &raw);
  sqlite3_exec(raw, kStorePageCache, nullptr, nullptr, nullptr);
  size_t answer = 0, read = 0;
  time_raw_read(raw, &read);  // both sides start from the system's warm file cache
  // As the app opens: the read-ahead on a worker, then the page's first load.
  AppState ahead_app = open_app(WorkspaceStore::open(argv[1]));
  std::thread ahead([&] { commands::read_state_ahead(ahead_app); });
  ahead.join();
  double after_ahead = time_get_state(ahead_app, &answer);
  // A process's first call with nothing read ahead (this thread has checked no text yet).
  AppState app = open_app(WorkspaceStore::open(argv[1]));
  double first = time_get_state(app, &answer);
  double best = 1e9, floor = 1e9;
  for (int round = 0; round < 7; ++round) {
    best = std::min(best, time_get_state(app, &answer));
    floor = std::min(floor, time_raw_read(raw, &read));
  }
  // The window's loads: a fresh page's whole load, the first of a process with and without the
  // read-ahead it starts at opening, and a later one (a page that lost its answer).
  double page_first = -1, page_after_ahead = -1, page_warm = -1;
#ifdef ZARN_BENCH_WINDOW_LOADS
  auto page_load = [&](AppState& on, shell::StateReplies& replies) {
    auto start = Clock::now();
    answer = replies.answer(on, std::nullopt, 0).size();
    return seconds_since(start);
  };
  {
    AppState page_app = open_app(WorkspaceStore::open(argv[1]));
    shell::StateReplies replies;
    std::thread reading([&] { replies.read_ahead(page_app); });
    reading.join();
    page_after_ahead = page_load(page_app, replies);
    page_warm = 1e9;
    for (int round = 0; round < 5; ++round)
      page_warm = std::min(page_warm, page_load(page_app, replies));
  }
  {
    AppState page_app = open_app(WorkspaceStore::open(argv[1]));
    shell::StateReplies replies;
    page_first = page_load(page_app, replies);
  }
#endif
  sqlite3_close(raw);
  std::printf(
      "{\"first_ms\":%.1f,\"after_ahead_ms\":%.1f,\"warm_ms\":%.1f,\"raw_ms\":%.1f,\"answer_mb\":%."
      "1f,"
      "\"page_first_ms\":%.1f,\"page_after_ahead_ms\":%.1f,\"page_warm_ms\":%.1f}\n",
      first * 1e3, after_ahead * 1e3, best * 1e3, floor * 1e3, answer / 1e6, page_first * 1e3,
      page_after_ahead * 1e3, page_warm * 1e3);
  return 0;
}
