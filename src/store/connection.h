#pragma once
// The store's SQLite connection, its statements and read snapshots.
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

// One prepared statement in use; resets itself when the use ends, so no
// SELECT keeps a read transaction open between operations.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  ~StatementUse();

  void bind_text(int index, std::string_view text);
  void bind_double(int index, double value);
  void bind_int64(int index, std::int64_t value);
  // true while a row is available; throws on errors.
  bool step();
  std::string_view column_text(int column) const;
  std::int64_t column_int64(int column) const;
  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// A collection's place in the file's write counting: the schema cookie and the
// collection's write count (none while nothing has written it since the
// counting began). While it stays, so do the collection's rows.
struct CollectionMark {
  std::int64_t schema = 0;
  std::optional<std::int64_t> writes;
  bool operator==(const CollectionMark&) const = default;
};

// A collection whose every stored text a reader found canonical: its mark then,
// and the documents' text ids in store order where the reader needs them.
struct CheckedCollection {
  CollectionMark mark;
  std::vector<std::string> ids;
};

// A SQLite connection with a small cache of prepared statements. Not
// thread-safe: the store's mutex guards every use.
class Connection {
 public:
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Ends the connection (SQLite then copies its journal into the file) and
  // takes `next` in its place; with none, every later use fails with a sentence.
  void replace(sqlite3* next);

  StatementUse prepare(const char* sql);
  // Runs one or more statements without parameters.
  void exec(const char* sql);
  sqlite3* handle() const { return db_; }
  [[noreturn]] void fail() const;
  // The collections whose every stored text a reader found canonical; kept
  // with the connection, since it is about its file.
  std::map<std::string, CheckedCollection, std::less<>>& checked_collections() { return checked_; }

 private:
  static constexpr size_t kCacheSize = 16;
  struct Cached {
    const char* sql;
    sqlite3_stmt* stmt;
  };
  sqlite3* db_;
  std::list<Cached> cache_;  // most recently used first
  std::map<std::string, CheckedCollection, std::less<>> checked_;
};

// One read transaction: the statements inside it see the same state of the file.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(Connection& c) : c_(c) { c_.exec("BEGIN"); }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ~ReadSnapshot() {
    if (c_.handle() != nullptr) sqlite3_exec(c_.handle(), "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  Connection& c_;
};

}  // namespace zarn
