// The store's SQLite connection, its statements and read snapshots.
#include "store/connection.h"

#include <cstring>

#include "support/user_error.h"

namespace zarn {

// Resetting ends any read the statement still holds, and clearing the bindings keeps one use's
// parameters from leaking into the next use of the same cached statement.
StatementUse::~StatementUse() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void StatementUse::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT has SQLite copy the bytes, so the view only needs to outlive this call.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    throw UserError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void StatementUse::bind_double(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
    throw UserError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

void StatementUse::bind_int64(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
    throw UserError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

bool StatementUse::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw UserError(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
}

// The view points into SQLite's memory and holds only until the next step or reset of this
// statement; a NULL column gives an empty view.
std::string_view StatementUse::column_text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(size)};
}

std::int64_t StatementUse::column_int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

namespace {
constexpr const char* kClosedText = "the workspace is closed";
}

Connection::~Connection() { replace(nullptr); }

// Statements are finalized before the close, and the checked collections are dropped because they
// describe the file being left.
void Connection::replace(sqlite3* next) {
  for (auto& c : cache_) sqlite3_finalize(c.stmt);
  cache_.clear();
  checked_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = next;
}

// A closed connection throws ClosedError; an open one reports SQLite's own last error message.
void Connection::fail() const {
  if (db_ == nullptr) throw ClosedError(kClosedText);
  throw UserError(sqlite3_errmsg(db_));
}

StatementUse Connection::prepare(const char* sql) {
  if (db_ == nullptr) fail();
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    // Comparing pointers first makes a repeated literal a quick hit, and strcmp still matches
    // equal text held at another address; splice moves the hit to the front.
    if (it->sql == sql || std::strcmp(it->sql, sql) == 0) {
      cache_.splice(cache_.begin(), cache_, it);
      return StatementUse(cache_.front().stmt);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
    fail();
  // The cache keeps the caller's sql pointer, so the text must outlive the entry; at 16 entries
  // the least recently used statement is finalized.
  if (cache_.size() >= kCacheSize) {
    sqlite3_finalize(cache_.back().stmt);
    cache_.pop_back();
  }
  cache_.push_front({sql, stmt});
  return StatementUse(stmt);
}

void Connection::exec(const char* sql) {
  if (db_ == nullptr) fail();
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // Copies the message before sqlite3_free releases it, and falls back to the connection's
    // message when exec gave none.
    std::string text = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw UserError(text);
  }
}

}  // namespace zarn
