// Workspace store benchmark: get_state and put_doc against the raw SQLite
// floor on a large generated workspace. Prints figures only.
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "state_timing.h"
#include "agents/run_repair.h"
#include "commands/dispatcher.h"
#include "runtime/thread_pool.h"
#include "scheduler/scheduler.h"
#include "store/canonical_json.h"
#include "store/checked_texts.h"
#include "store/collections.h"
#include "store/workspace_store.h"
#include "support/time_text.h"

namespace {

using namespace zarn;
using namespace zarn::bench;

// Returns the process's peak resident size, not its current size, in the kilobytes Linux reports
// for ru_maxrss; the figures below divide by 1e3 to print MB, so a reading can only grow between
// two calls.
long peak_rss_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Ids are "<collection>-<i>", so the same collection and index always names the same row and a
// second put replaces it; sort is a fixed base plus i, so reading by sort follows i, and status,
// co and owner cycle every 3, 7 and 40 indexes.
json make_doc(const std::string& collection, int i) {
  json doc = {{"id", collection + "-" + std::to_string(i)},
              {"sort", 1765785600000.0 + i},
              {"title", "Document number " + std::to_string(i) + " of " + collection},
              {"co", "company-" + std::to_string(i % 7)},
              {"status", i % 3 == 0 ? "open" : "done"},
              {"createdAt", "2026-12-15T09:30:00.123+01:00"},
              {"tags", json::array({"alpha", "beta", i})},
              {"detail", {{"owner", "Person " + std::to_string(i % 40)}, {"weight", i * 0.25}}}};
  return doc;
}

// Each run carries 80 steps, every fourth a tool step (s = 0, 4, 8 and so on, 20 in all), and
// agentId cycles over ten agents, giving runs large stored texts.
json make_run(int i) {
  json steps = json::array();
  for (int s = 0; s < 80; ++s)
    steps.push_back({{"kind", s % 4 == 0 ? "tool" : "text"},
                     {"text", "Step " + std::to_string(s) + " of run " + std::to_string(i)},
                     {"detail", "mcp__zdx__list_docs {\"collection\":\"events\"}"},
                     {"at", "2026-12-15T09:30:00.123+01:00"}});
  return {{"id", "run-" + std::to_string(i)},
          {"agentId", "agent-" + std::to_string(i % 10)},
          {"status", "ok"},
          {"steps", steps},
          {"sort", 1765785600000.0 + i},
          {"summary", "Finished the daily pass."},
          {"cost", 0.0123}};
}

// The check every stored text gets before it goes into an answer, alone.
double time_text_check(sqlite3* db, double* remembered) {
  // Every stored text is read into memory first, so the timed rounds measure the check alone and
  // not SQLite's reads.
  std::vector<std::string> texts;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json FROM docs UNION ALL SELECT json FROM settings", -1, &st,
                     nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  sqlite3_finalize(st);
  double best = 1e9;
  // Best of seven rounds; a count of canonical texts below the total is reported on every round it
  // happens.
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    size_t canonical = 0;
    for (const auto& t : texts) canonical += is_canonical_json(t) ? 1 : 0;
    best = std::min(best, seconds_since(start));
    if (canonical != texts.size())
      std::fprintf(stderr, "%zu texts not canonical\n", texts.size() - canonical);
  }
  // This untimed pass fills the memo, so the timed rounds below measure only lookups of texts it
  // already holds; the caller starts *remembered high, since only a minimum is kept.
  CheckedTexts memo;
  for (const auto& t : texts) memo.canonical(t);
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    for (const auto& t : texts) memo.canonical(t);
    *remembered = std::min(*remembered, seconds_since(start));
  }
  return best;
}

// put_doc through the dispatcher against the raw upsert, `writes` of each, the two
// kinds alternating in rounds so that a change of the machine's load (or of the
// disk's flush time) falls on both alike. Answers the seconds of each.
std::pair<double, double> time_puts(AppState& app, sqlite3_stmt* up, int first, int writes) {
  // The loop steps by per_round, so each call writes whole rounds of 500: 5000 writes are ten
  // rounds, each timing 500 dispatched puts and then 500 raw upserts over the same indexes.
  const int per_round = 500;
  double put_seconds = 0, raw_put_seconds = 0;
  for (int from = first; from < first + writes; from += per_round) {
    auto start = Clock::now();
    for (int i = from; i < from + per_round; ++i) {
      // The reply is dropped, so a failed put_doc changes only the timing.
      ReplyToken reply([](bool, const std::string&) {});
      dispatch_command(app, "put_doc", {{"collection", "notes"}, {"doc", make_doc("bench", i)}},
                       std::move(reply));
    }
    put_seconds += seconds_since(start);
    start = Clock::now();
    for (int i = from; i < from + per_round; ++i) {
      // Raw rows get "raw-<i>" ids while the dispatcher writes "bench-<i>", so the two sides never
      // overwrite each other's notes; the raw sort is bound as i itself.
      json doc = make_doc("raw", i);
      std::string id = doc["id"], text = doc.dump();
      sqlite3_bind_text(up, 1, "notes", -1, SQLITE_STATIC);
      sqlite3_bind_text(up, 2, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(up, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(up, 4, 1.0 * i);
      sqlite3_bind_text(up, 5, "2026-12-15T09:30:00.123+00:00", -1, SQLITE_STATIC);
      sqlite3_step(up);
      // Reset lets the one prepared statement run again with the next round's bindings.
      sqlite3_reset(up);
    }
    raw_put_seconds += seconds_since(start);
  }
  return {put_seconds, raw_put_seconds};
}

// The level is set on both the store's own connection, under its lock, and the raw connection, so
// the two sides of a comparison always commit with the same durability.
void set_synchronous(WorkspaceStore& store, sqlite3* raw, const std::string& level) {
  std::string pragma = "PRAGMA synchronous=" + level;
  store.locked([&](Connection& c) { c.exec(pragma.c_str()); });
  sqlite3_exec(raw, pragma.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace

// With --keep DIR the generated workspace stays in DIR for other benchmarks.
int main(int argc, char** argv) {
  std::filesystem::path keep;
  // Only exactly "--keep DIR" keeps the workspace; any other arguments get a fresh directory from
  // mkdtemp, removed at the end.
  if (argc == 3 && std::string(argv[1]) == "--keep") keep = argv[2];
  std::string dir_template =
      (std::filesystem::temp_directory_path() / "zarn-bench-XXXXXX").string();
  std::filesystem::path dir =
      keep.empty() ? std::filesystem::path(mkdtemp(dir_template.data())) : keep;
  // A kept DIR may not exist yet, so it is created; on a directory mkdtemp made this does nothing.
  std::filesystem::create_directories(dir);
  auto store = WorkspaceStore::open(dir / "zdx.sqlite3");
  NullSink sink;
  InlineExecutor inline_executor;
  AppState app{store, std::make_shared<AgentSupervisor>(sink, store),
               Host{&sink, &inline_executor, &inline_executor, &inline_executor}};

  // 20,900 documents, 300 runs of 80 steps, about 300 kB of settings.
  int docs = 0;
  // Every generated row goes in one transaction, so setup pays for one commit rather than one per
  // document; docs counts each put, and runs are skipped in the loop and written by make_run
  // instead.
  store->transaction([&](Connection& c) {
    for (auto name : kWorkspaceCollections) {
      if (name == "runs") continue;
      for (int i = 0; i < 1150; ++i, ++docs) rows::put_doc(c, name, make_doc(std::string(name), i));
    }
    for (int i = 0; i < 300; ++i, ++docs) rows::put_doc(c, "runs", make_run(i));
    for (int k = 0; k < 30; ++k) {
      json value = json::array();
      for (int i = 0; i < 100; ++i)
        value.push_back({{"k", k}, {"i", i}, {"text", "setting entry text"}});
      rows::put_setting(c, "setting_" + std::to_string(k), value);
    }
  });
  // A plain connection with SQLite's default cache, the floor for any reader.
  sqlite3* raw = nullptr;
  sqlite3_open((dir / "zdx.sqlite3").c_str(), &raw);
  // The same read through a connection with the store's page cache.
  sqlite3* raw_cached = nullptr;
  sqlite3_open((dir / "zdx.sqlite3").c_str(), &raw_cached);
  sqlite3_exec(raw_cached, kStorePageCache, nullptr, nullptr, nullptr);

  // Taken after setup, so the growth printed below is what get_state's answers add to the peak.
  long rss_before = peak_rss_kb();
  size_t answer_bytes = 0, raw_bytes = 0;
  // The first call also checks every stored text, which later calls remember.
  double first_state = time_get_state(app, &answer_bytes);
  double best_state = 1e9, best_raw = 1e9, best_cached = 1e9;
  // The three reads alternate within each round so a change of load falls on all of them; the byte
  // counts are overwritten each round and keep the last answer's sizes.
  for (int round = 0; round < 9; ++round) {
    best_state = std::min(best_state, time_get_state(app, &answer_bytes));
    best_raw = std::min(best_raw, time_raw_read(raw, &raw_bytes));
    best_cached = std::min(best_cached, time_raw_read(raw_cached, &raw_bytes));
  }
  long rss_after = peak_rss_kb();
  // The scheduler's interrupted-run check on 300 settled runs, against parsing them all.
  double repair_best = 1e9, parse_best = 1e9;
  // Five rounds each, best kept, the check alternating with a plain parse of the same runs.
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    reconcile_interrupted_runs(*app.supervisor, 60);
    repair_best = std::min(repair_best, seconds_since(start));
    start = Clock::now();
    list_docs(*store, "runs");
    parse_best = std::min(parse_best, seconds_since(start));
  }
  // A settled scheduler pass (nothing due, every label written): with the agents
  // known from the pass before, against one that reads and configures each again.
  SchedulerHooks hooks = scheduler_hooks(app.supervisor);
  KnownAgents known;
  // This untimed pass fills known, so every timed pass with it below finds the agents already read
  // and configured.
  scheduler_pass(*store, sink, hooks, now_ms_int(), known);
  double known_pass = 1e9, fresh_pass = 1e9;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    scheduler_pass(*store, sink, hooks, now_ms_int(), known);
    known_pass = std::min(known_pass, seconds_since(start));
    start = Clock::now();
    // Without known each pass reads and configures every agent afresh.
    scheduler_pass(*store, sink, hooks, now_ms_int());
    fresh_pass = std::min(fresh_pass, seconds_since(start));
  }
  // Starts high because time_text_check only lowers it.
  double remembered_seconds = 1e9;
  double check_seconds = time_text_check(raw, &remembered_seconds);

  sqlite3_stmt* up = nullptr;
  sqlite3_prepare_v2(
      raw,
      "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
      "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json, sort = excluded.sort, "
      "updated_at = excluded.updated_at",
      -1, &up, nullptr);
  // Used for both batches; the second starts at index 5000, so its 5000 ids are new rows and both
  // batches insert rather than update.
  const int writes = 5000;
  // As stored: every commit waits for the disk.
  auto [put_seconds, raw_put_seconds] = time_puts(app, up, 0, writes);
  // The disk out of both sides: commits go no further than the page cache.
  std::string synchronous = "2";
  store->locked([&](Connection& c) {
    auto q = c.prepare("PRAGMA synchronous");
    if (q.step()) synchronous = std::to_string(q.column_int64(0));
  });
  set_synchronous(*store, raw, "OFF");
  auto [put_mem_seconds, raw_put_mem_seconds] = time_puts(app, up, writes, writes);
  // Restored before the kept workspace is cleaned and closed, so later benchmarks open it at its
  // stored level.
  set_synchronous(*store, raw, synchronous);
  // Finalized before the DELETE below runs on the same connection and before it closes.
  sqlite3_finalize(up);
  // A kept workspace is the one get_state was timed on, without the write benchmark's notes.
  sqlite3_exec(
      raw, "DELETE FROM docs WHERE collection = 'notes' AND (id LIKE 'bench-%' OR id LIKE 'raw-%')",
      nullptr, nullptr, nullptr);
  // Both raw connections close before the directory can be removed.
  sqlite3_close(raw);
  sqlite3_close(raw_cached);

  std::printf("workspace: %d documents, answer %.1f MB (stored text %.1f MB)\n", docs,
              answer_bytes / 1e6, raw_bytes / 1e6);
  // The target ratio is read against the page-cache floor, the same cache the store uses.
  std::printf(
      "get_state: %.1f ms (best of 9); raw floor with the store's page cache: %.1f ms; "
      "ratio %.2f (target <= 1.2)\n",
      best_state * 1e3, best_cached * 1e3, best_state / best_cached);
  std::printf("get_state, the first call: %.1f ms; ratio %.2f to the page-cache floor\n",
              first_state * 1e3, first_state / best_cached);
  std::printf("raw floor with SQLite's default cache: %.1f ms; get_state over it %.2f\n",
              best_raw * 1e3, best_state / best_raw);
  std::printf("check of every stored text: %.1f ms scanned, %.1f ms remembered\n",
              check_seconds * 1e3, remembered_seconds * 1e3);
  std::printf(
      "interrupted-run check of 300 runs: %.2f ms; parsing every run: %.1f ms; ratio %.3f\n",
      repair_best * 1e3, parse_best * 1e3, repair_best / parse_best);
  std::printf(
      "scheduler pass, settled, 1150 agents: %.1f ms; reading and configuring every agent: %.1f "
      "ms; "
      "ratio %.2f\n",
      known_pass * 1e3, fresh_pass * 1e3, known_pass / fresh_pass);
  // writes / seconds: 5000 writes in 2.5 s prints 2000 writes/s; the ratio is put_doc's time over
  // the raw upsert's.
  std::printf(
      "put_doc, durable (each commit flushed to the disk): %.0f writes/s; raw upsert: %.0f "
      "writes/s; "
      "ratio %.2f (target <= 1.2)\n",
      writes / put_seconds, writes / raw_put_seconds, put_seconds / raw_put_seconds);
  std::printf(
      "put_doc, the disk out of both sides (synchronous=OFF): %.0f writes/s; raw upsert: %.0f "
      "writes/s; "
      "ratio %.2f (put_doc's own cost)\n",
      writes / put_mem_seconds, writes / raw_put_mem_seconds,
      put_mem_seconds / raw_put_mem_seconds);
  // Growth in kB times 1e3 gives bytes, divided by the answer's bytes: 20,000 kB of growth for a
  // 10 MB answer prints 2.00.
  std::printf(
      "peak memory: %.1f MB before get_state, %.1f MB after; answer %.1f MB; growth/answer %.2f\n",
      rss_before / 1e3, rss_after / 1e3, answer_bytes / 1e6,
      (rss_after - rss_before) * 1e3 / static_cast<double>(answer_bytes));
  // A workspace kept with --keep stays for the other benchmarks.
  if (keep.empty()) std::filesystem::remove_all(dir);
  return 0;
}
