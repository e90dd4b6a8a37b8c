// What the store benchmarks share: a sink that drops events, and the two timings every one of
// them compares, get_state through the dispatcher and the raw read of the same stored texts.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "commands/dispatcher.h"
#include "store/collections.h"

namespace zarn::bench {

using Clock = std::chrono::steady_clock;

class NullSink : public EventSink {
 public:
  void emit(std::string_view, const json&) noexcept override {}
};

inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double time_get_state(AppState& app, size_t* answer_bytes) {
  auto start = Clock::now();
  ReplyToken reply([&](bool ok, const std::string& text) {
    if (!ok) std::fprintf(stderr, "get_state failed: %s\n", text.c_str());
    *answer_bytes = text.size();
  });
  dispatch_command(app, "get_state", json::object(), std::move(reply));
  return seconds_since(start);
}

// What any reader of the workspace pays: every stored text in the answer's order.
inline double time_raw_read(sqlite3* db, size_t* bytes) {
  auto start = Clock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT json FROM docs WHERE collection = ?1 ORDER BY sort, updated_at, id",
                     -1, &st, nullptr);
  size_t total = 0;
  for (auto name : kWorkspaceCollections) {
    sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
      total += static_cast<size_t>(sqlite3_column_bytes(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "SELECT key, json FROM settings", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) total += static_cast<size_t>(sqlite3_column_bytes(st, 1));
  sqlite3_finalize(st);
  *bytes = total;
  return seconds_since(start);
}

}  // namespace zarn::bench
