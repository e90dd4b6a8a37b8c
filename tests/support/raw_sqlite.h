#pragma once
// A second connection to a workspace file, opened with plain SQLite as another
// process (the tool server, an older build) holds one.
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace zarn::testing {

class RawSqlite {
 public:
  explicit RawSqlite(const std::filesystem::path& db) {
    sqlite3_open(db.c_str(), &db_);
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawSqlite() { sqlite3_close(db_); }
  RawSqlite(const RawSqlite&) = delete;
  RawSqlite& operator=(const RawSqlite&) = delete;

  int exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // Runs one statement with ?1 and ?2 bound to the texts; SQLITE_DONE when it ran.
  int exec_with(const std::string& sql, const std::string& first, const std::string& second) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return SQLITE_ERROR;
    sqlite3_bind_text(st, 1, first.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, second.c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc;
  }
  // The first column of the first row, or "" when there is none.
  std::string text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr)
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace zarn::testing
