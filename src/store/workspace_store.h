#pragma once
// The SQLite workspace store: the one handle every part of the app reads and
// writes the workspace through.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/connection.h"
#include "store/journal_watch.h"
#include "support/json.h"
#include "support/lock_order.h"

namespace zarn {

// The page cache the store's connection keeps: a reload after a change reads
// the workspace from memory rather than from the file again.
inline constexpr const char* kStorePageCache = "PRAGMA cache_size=-65536";

// The single handle on the workspace database: one connection behind one
// mutex, shared by every command, the watcher, the scheduler and the runs.
class WorkspaceStore {
 public:
  // Opens (creating when missing) the database, sets the pragmas and the
  // schema. Throws UserError with SQLite's own text.
  static std::shared_ptr<WorkspaceStore> open(const std::filesystem::path& path);

  // Runs fn(Connection&) under the mutex. fn must not call back into the store.
  template <class Fn>
  auto locked(Fn&& fn) {
    std::lock_guard<RankedMutex> guard(mutex_);
    AfterUse after{*this};
    try {
      return fn(conn_);
    } catch (...) {
      rethrow_use_failure();
    }
  }

  // Runs fn(Connection&) under the mutex inside BEGIN IMMEDIATE ... COMMIT;
  // any failure rolls back and rethrows, leaving the database as it was.
  template <class Fn>
  auto transaction(Fn&& fn) {
    std::lock_guard<RankedMutex> guard(mutex_);
    AfterUse after{*this};
    try {
      conn_.exec("BEGIN IMMEDIATE");
      if constexpr (std::is_void_v<decltype(fn(conn_))>) {
        fn(conn_);
        conn_.exec("COMMIT");
      } else {
        auto result = fn(conn_);
        conn_.exec("COMMIT");
        return result;
      }
    } catch (...) {
      if (conn_.handle() != nullptr)
        sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      rethrow_use_failure();
    }
  }

  // Ends the connection at the app's orderly end (SQLite copies the journal
  // into the file); every later use fails with a sentence.
  void close();

  WorkspaceStore(sqlite3* db, std::filesystem::path path);

 private:
  // After each use: a connection whose journal went missing is opened afresh,
  // so that later commits land in a journal that is really there.
  struct AfterUse {
    WorkspaceStore& store;
    ~AfterUse() {
      if (store.journal_.lost) store.reopen();
    }
  };
  [[noreturn]] void rethrow_use_failure();
  void reopen() noexcept;

  RankedMutex mutex_{LockRank::Store};  // inside the runtime's locks, outside the children's
  Connection conn_;
  std::filesystem::path path_;
  JournalWatch journal_;
};

using StorePtr = std::shared_ptr<WorkspaceStore>;

// A stored document with the key of its row, which may differ from its own
// `id` when another process wrote it.
struct DocRow {
  std::string id;
  json doc;
};

// Row operations on a connection the caller already holds (under the mutex).
namespace rows {
std::vector<DocRow> list_doc_rows(Connection& c, std::string_view collection);
std::optional<json> get_doc(Connection& c, std::string_view collection, std::string_view id);
void put_doc(Connection& c, std::string_view collection, const json& doc);
std::vector<json> list_docs(Connection& c, std::string_view collection);
void delete_doc(Connection& c, std::string_view collection, std::string_view id);
void delete_collection(Connection& c, std::string_view collection);
std::optional<json> get_setting(Connection& c, std::string_view key);
void put_setting(Connection& c, std::string_view key, const json& value);
// Visits every stored JSON text of a collection in store order, unparsed.
void each_doc_text(Connection& c, std::string_view collection,
                   const std::function<void(std::string_view)>& visit);
// The same, leaving out the documents whose `start` falls on a day (its first ten
// characters) outside first_day..last_day.
void each_doc_text_starting_within(Connection& c, std::string_view collection,
                                   std::string_view first_day, std::string_view last_day,
                                   const std::function<void(std::string_view)>& visit);
void each_setting_text(Connection& c,
                       const std::function<void(std::string_view, std::string_view)>& visit);
}  // namespace rows

// The store's operations; each takes the mutex for one statement or batch.
std::optional<json> get_doc(WorkspaceStore& s, std::string_view collection, std::string_view id);
void put_doc_row(WorkspaceStore& s, std::string_view collection, const json& doc);
// Shallow merge of the patch's top-level keys, read and written atomically.
json patch_doc_merge(WorkspaceStore& s, std::string_view collection, std::string_view id,
                     const json& patch);
std::vector<json> list_docs(WorkspaceStore& s, std::string_view collection);
std::vector<DocRow> list_doc_rows(WorkspaceStore& s, std::string_view collection);
void delete_doc_row(WorkspaceStore& s, std::string_view collection, std::string_view id);
std::optional<json> get_setting(WorkspaceStore& s, std::string_view key);
void put_setting(WorkspaceStore& s, std::string_view key, const json& value);
std::int64_t store_data_version(WorkspaceStore& s);
// The database file the store has open; empty for one held in memory.
std::filesystem::path store_file_path(WorkspaceStore& s);

// Read-modify-write of one document: fn gets the stored document (nullopt when
// missing) and answers the document to write, or nullopt to write nothing.
// Atomic against other threads and other processes. Answers what was written.
std::optional<json> update_doc(WorkspaceStore& s, std::string_view collection, std::string_view id,
                               const std::function<std::optional<json>(std::optional<json>)>& fn);
// The same for a setting.
std::optional<json> update_setting(
    WorkspaceStore& s, std::string_view key,
    const std::function<std::optional<json>(std::optional<json>)>& fn);

// The `sort` column value of a document: its `sort` when a number, else 0.
double sort_column_value(const json& doc);

}  // namespace zarn
