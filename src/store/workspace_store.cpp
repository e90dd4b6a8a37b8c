// The SQLite workspace store.
#include "store/workspace_store.h"

#include <cstdio>

#include "store/change_counts.h"

#include "support/failure_note.h"
#include "support/time_text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

// Three tables: docs holds one JSON text per collection and id, with a sort column copied from the
// document so listings can order without parsing; settings holds one JSON text per key; meta holds
// plain text values such as schema_version. IF NOT EXISTS lets the same text run on every open,
// against a new file or an existing one.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS docs ("
    " collection TEXT NOT NULL,"
    " id TEXT NOT NULL,"
    " json TEXT NOT NULL,"
    " sort REAL NOT NULL DEFAULT 0,"
    " updated_at TEXT NOT NULL,"
    " PRIMARY KEY (collection, id)"
    ");"
    "CREATE INDEX IF NOT EXISTS idx_docs_sort ON docs (collection, sort);"
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " json TEXT NOT NULL,"
    " updated_at TEXT NOT NULL"
    ");"
    "CREATE TABLE IF NOT EXISTS meta ("
    " key TEXT PRIMARY KEY,"
    " value TEXT NOT NULL"
    ");";

// Writes the version only into a file that has none yet; DO NOTHING keeps a number that
// migrate_schema recorded earlier, so reopening an upgraded file does not set it back to 1.
constexpr const char* kMetaInsert =
    "INSERT INTO meta (key, value) VALUES ('schema_version', ?1) ON CONFLICT(key) DO NOTHING";
constexpr const char* kGetDoc = "SELECT json FROM docs WHERE collection = ?1 AND id = ?2";
// Upsert: a second put for the same collection and id replaces json, sort and updated_at in that
// row, so each key only ever has one row.
constexpr const char* kPutDoc =
    "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json, sort = excluded.sort, "
    "updated_at = excluded.updated_at";
// Equal sort values fall back to updated_at, then id, so two listings of unchanged data come out
// in the same order.
constexpr const char* kListDocs =
    "SELECT json FROM docs WHERE collection = ?1 ORDER BY sort, updated_at, id";
// A text that is not JSON, or whose start is not a text, is kept: the window only leaves out.
constexpr const char* kListDocsStartingWithin =
    "SELECT json FROM docs WHERE collection = ?1 AND NOT (json_valid(json) AND "
    "json_type(json, '$.start') IS 'text' AND substr(json_extract(json, '$.start'), 1, 10) NOT "
    "BETWEEN ?2 AND ?3) "
    "ORDER BY sort, updated_at, id";
// The same order as kListDocs, with each row's key as well as its text.
constexpr const char* kListDocRows =
    "SELECT id, json FROM docs WHERE collection = ?1 ORDER BY sort, updated_at, id";
constexpr const char* kDeleteDoc = "DELETE FROM docs WHERE collection = ?1 AND id = ?2";
constexpr const char* kDeleteCollection = "DELETE FROM docs WHERE collection = ?1";
constexpr const char* kGetSetting = "SELECT json FROM settings WHERE key = ?1";
constexpr const char* kPutSetting =
    "INSERT INTO settings (key, json, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET json = excluded.json, updated_at = excluded.updated_at";
constexpr const char* kListSettings = "SELECT key, json FROM settings";
// The number changes when another connection commits to the file, so comparing two readings shows
// whether some other process wrote in between.
constexpr const char* kDataVersion = "PRAGMA data_version";

std::string id_error(std::string_view collection) {
  return "a " + std::string(collection) + " document needs a string id";
}

// Given to the caller in place of SQLite's own error when the journal went missing and its changes
// were not saved (see rethrow_use_failure); the rescued text is only printed, after a reopen.
constexpr const char* kJournalLostText =
    "the workspace's journal file was removed while Zarn was running, and this change could not be "
    "saved";
constexpr const char* kJournalRescuedText =
    "the workspace's journal file was removed while Zarn was running; its changes were saved into "
    "the "
    "workspace file and a new journal was started";

// Locking inside SQLite is turned off because every use already runs under the store's mutex.
// Extended result codes are asked for either way, and the 5 s busy timeout makes a lock held by
// another process cause a wait rather than an instant failure.
sqlite3* open_connection(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
#ifdef SQLITE_OPEN_EXRESCODE
  flags |= SQLITE_OPEN_EXRESCODE;
#endif
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still hand back a handle carrying the message; without one, the generic
    // text for the code is used. Either way the handle is closed before throwing.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw UserError(message);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  return db;
}

void set_up_connection(Connection& c) {
  {
    // Setting journal_mode answers with a result row, so the statement is stepped through that
    // row.
    auto mode = c.prepare("PRAGMA journal_mode=WAL");
    while (mode.step()) {
    }
  }
  c.exec("PRAGMA busy_timeout=5000");
  c.exec("PRAGMA foreign_keys=ON");
  // A negative cache_size counts KiB, so -65536 means 64 MiB of pages.
  c.exec(kStorePageCache);
  c.exec(kSchema);
  add_change_counts(c);
  // Marks a new file as version 1; migrate_schema later steps it up to kSchemaVersion.
  auto meta = c.prepare(kMetaInsert);
  meta.bind_text(1, "1");
  meta.step();
}

}  // namespace

WorkspaceStore::WorkspaceStore(sqlite3* db, std::filesystem::path path)
    : conn_(db), path_(std::move(path)) {}

std::shared_ptr<WorkspaceStore> WorkspaceStore::open(const std::filesystem::path& path) {
  // From here the store owns the handle and closes it if a step fails.
  auto store = std::make_shared<WorkspaceStore>(open_connection(path), path);
  // Set-up runs through locked so that AfterUse reopens the connection if the journal already went
  // missing, and any failure passes through rethrow_use_failure.
  store->locked([&](Connection& c) {
    set_up_connection(c);
    watch_journal(c.handle(), path, store->journal_);
  });
  return store;
}

// Takes the mutex, so a use already running on another thread finishes before the handle goes
// away.
void WorkspaceStore::close() {
  std::lock_guard<RankedMutex> guard(mutex_);
  conn_.replace(nullptr);
}

// Only called from inside a catch block. When the journal was lost and not rescued, any failure
// becomes the journal sentence; otherwise the exception in flight is rethrown unchanged.
void WorkspaceStore::rethrow_use_failure() {
  if (journal_.lost && !journal_.rescued) throw UserError(kJournalLostText);
  throw;
}

// Runs from AfterUse's destructor, hence noexcept. If opening fails, the store is left without a
// connection and the failure is noted, not thrown, so a destructor never throws.
void WorkspaceStore::reopen() noexcept {
  // Read before the reset, because assigning a fresh JournalWatch clears it; the new watch then
  // starts from a clear state.
  bool rescued = journal_.rescued;
  journal_ = JournalWatch{};
  try {
    conn_.replace(open_connection(path_));
    set_up_connection(conn_);
    watch_journal(conn_.handle(), path_, journal_);
  } catch (...) {
    conn_.replace(nullptr);
    note_failure("open the workspace again after its journal file was removed");
    return;
  }
  if (rescued) std::fprintf(stderr, "zarn: %s\n", kJournalRescuedText);
}

// Example: {"sort": 2.5} gives 2.5, while {"sort": "3"} or no sort key gives 0.
double sort_column_value(const json& doc) {
  auto it = doc.find("sort");
  if (it != doc.end() && it->is_number()) return it->get<double>();
  return 0.0;
}

namespace rows {

// A missing row gives nullopt; a found row's text is parsed again on every call.
std::optional<json> get_doc(Connection& c, std::string_view collection, std::string_view id) {
  auto q = c.prepare(kGetDoc);
  q.bind_text(1, collection);
  q.bind_text(2, id);
  if (!q.step()) return std::nullopt;
  return parse_json(q.column_text(0));
}

// Rejects a non-object or a missing or non-string id before any SQL runs, so {"id": 7} throws. The
// row key comes from the document's own id, and updated_at is set to the current time.
void put_doc(Connection& c, std::string_view collection, const json& doc) {
  if (!doc.is_object()) throw UserError(id_error(collection));
  auto id = doc.find("id");
  if (id == doc.end() || !id->is_string()) throw UserError(id_error(collection));
  auto q = c.prepare(kPutDoc);
  q.bind_text(1, collection);
  q.bind_text(2, id->get_ref<const std::string&>());
  q.bind_text(3, dump(doc));
  q.bind_double(4, sort_column_value(doc));
  q.bind_text(5, utc_now_text());
  q.step();
}

// Hands the callback raw text, so callers that filter or count can skip parsing each document.
void each_doc_text(Connection& c, std::string_view collection,
                   const std::function<void(std::string_view)>& visit) {
  auto q = c.prepare(kListDocs);
  q.bind_text(1, collection);
  while (q.step()) visit(q.column_text(0));
}

// The window compares text with BETWEEN, so first_day and last_day must use the same day format as
// the first ten characters of start. Documents that are not valid JSON, or whose start is not
// text, are still visited.
void each_doc_text_starting_within(Connection& c, std::string_view collection,
                                   std::string_view first_day, std::string_view last_day,
                                   const std::function<void(std::string_view)>& visit) {
  auto q = c.prepare(kListDocsStartingWithin);
  q.bind_text(1, collection);
  q.bind_text(2, first_day);
  q.bind_text(3, last_day);
  while (q.step()) visit(q.column_text(0));
}

std::vector<json> list_docs(Connection& c, std::string_view collection) {
  std::vector<json> out;
  each_doc_text(c, collection, [&](std::string_view text) { out.push_back(parse_json(text)); });
  return out;
}

// Keeps the row key next to the parsed document, so a caller can tell a row whose key differs from
// its own id.
std::vector<DocRow> list_doc_rows(Connection& c, std::string_view collection) {
  std::vector<DocRow> out;
  auto q = c.prepare(kListDocRows);
  q.bind_text(1, collection);
  while (q.step()) out.push_back({std::string(q.column_text(0)), parse_json(q.column_text(1))});
  return out;
}

void delete_doc(Connection& c, std::string_view collection, std::string_view id) {
  auto q = c.prepare(kDeleteDoc);
  q.bind_text(1, collection);
  q.bind_text(2, id);
  q.step();
}

// Removes every row of the collection in a single statement; an empty or unknown collection
// deletes nothing.
void delete_collection(Connection& c, std::string_view collection) {
  auto q = c.prepare(kDeleteCollection);
  q.bind_text(1, collection);
  q.step();
}

std::optional<json> get_setting(Connection& c, std::string_view key) {
  auto q = c.prepare(kGetSetting);
  q.bind_text(1, key);
  if (!q.step()) return std::nullopt;
  return parse_json(q.column_text(0));
}

// Any JSON value can be stored, not only objects; a second put for the key replaces the first.
void put_setting(Connection& c, std::string_view key, const json& value) {
  auto q = c.prepare(kPutSetting);
  q.bind_text(1, key);
  q.bind_text(2, dump(value));
  q.bind_text(3, utc_now_text());
  q.step();
}

// Without an ORDER BY clause, keys come in whatever order SQLite returns them.
void each_setting_text(Connection& c,
                       const std::function<void(std::string_view, std::string_view)>& visit) {
  auto q = c.prepare(kListSettings);
  while (q.step()) visit(q.column_text(0), q.column_text(1));
}

}  // namespace rows

// Each of these takes the mutex for one call only, so two calls in a row can see another thread's
// write between them; update_doc and update_setting cover read-then-write.
std::optional<json> get_doc(WorkspaceStore& s, std::string_view collection, std::string_view id) {
  return s.locked([&](Connection& c) { return rows::get_doc(c, collection, id); });
}

void put_doc_row(WorkspaceStore& s, std::string_view collection, const json& doc) {
  // The id check needs no lock; the dump happens under it, as the write does.
  s.locked([&](Connection& c) { rows::put_doc(c, collection, doc); });
}

// The read and the write share one transaction, so no other write can land between them. Top-level
// keys replace whole values: stored {"x":1,"y":{"p":1}} with patch {"y":{"q":2}} becomes
// {"x":1,"y":{"q":2}}. If either side is not an object, the stored document is written back
// unchanged.
json patch_doc_merge(WorkspaceStore& s, std::string_view collection, std::string_view id,
                     const json& patch) {
  return s.transaction([&](Connection& c) {
    auto stored = rows::get_doc(c, collection, id);
    if (!stored) throw UserError("no " + std::string(collection) + " document " + std::string(id));
    json merged = std::move(*stored);
    if (merged.is_object() && patch.is_object())
      for (auto it = patch.begin(); it != patch.end(); ++it) merged[it.key()] = it.value();
    rows::put_doc(c, collection, merged);
    return merged;
  });
}

std::vector<json> list_docs(WorkspaceStore& s, std::string_view collection) {
  return s.locked([&](Connection& c) { return rows::list_docs(c, collection); });
}

std::vector<DocRow> list_doc_rows(WorkspaceStore& s, std::string_view collection) {
  return s.locked([&](Connection& c) { return rows::list_doc_rows(c, collection); });
}

void delete_doc_row(WorkspaceStore& s, std::string_view collection, std::string_view id) {
  s.locked([&](Connection& c) { rows::delete_doc(c, collection, id); });
}

std::optional<json> get_setting(WorkspaceStore& s, std::string_view key) {
  return s.locked([&](Connection& c) { return rows::get_setting(c, key); });
}

void put_setting(WorkspaceStore& s, std::string_view key, const json& value) {
  s.locked([&](Connection& c) { rows::put_setting(c, key, value); });
}

std::int64_t store_data_version(WorkspaceStore& s) {
  return s.locked([](Connection& c) {
    auto q = c.prepare(kDataVersion);
    if (!q.step()) c.fail();
    return q.column_int64(0);
  });
}

// SQLite gives an empty name for an in-memory database, and a closed store has no handle; both
// cases give an empty path.
std::filesystem::path store_file_path(WorkspaceStore& s) {
  return s.locked([](Connection& c) {
    const char* name = c.handle() != nullptr ? sqlite3_db_filename(c.handle(), "main") : nullptr;
    return std::filesystem::path(name != nullptr ? name : "");
  });
}

// fn runs inside BEGIN IMMEDIATE with the mutex held, so it must not call back into the store. If
// fn throws, everything rolls back. The row written is keyed by the id of the document fn returns.
std::optional<json> update_doc(WorkspaceStore& s, std::string_view collection, std::string_view id,
                               const std::function<std::optional<json>(std::optional<json>)>& fn) {
  return s.transaction([&](Connection& c) {
    auto next = fn(rows::get_doc(c, collection, id));
    if (next) rows::put_doc(c, collection, *next);
    return next;
  });
}

std::optional<json> update_setting(
    WorkspaceStore& s, std::string_view key,
    const std::function<std::optional<json>(std::optional<json>)>& fn) {
  return s.transaction([&](Connection& c) {
    auto next = fn(rows::get_setting(c, key));
    if (next) rows::put_setting(c, key, *next);
    return next;
  });
}

}  // namespace zarn
