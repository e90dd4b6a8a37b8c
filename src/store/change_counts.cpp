// How many writes each collection has had, counted in the database file by triggers.
//
// Triggers on docs keep two tables: collection_changes, one running count of
// writes per collection, and doc_changes, each document's collection count
// just after its last write (deletes too). Because the counting lives in the
// file, every writer moves it - this process, the tool server, a sqlite3 shell
// - and a reader needs no word from them: counts that did not move since it
// last looked mean the collection is as it was, and the documents written
// since count N are exactly those noted above N (docs_written_since).
//
// Invariants: counts only grow while the schema stays (rows are added when
// missing and never removed), so comparing two readings is enough; a reading
// also carries PRAGMA schema_version, and across a schema change (a replaced
// or rebuilt file) two readings compare as "everything may have changed"
// rather than as counts that happen to match. The counting statements cannot
// conflict, so they ride inside the writer's own statement and transaction:
// a rolled-back write leaves no count behind and a committed one always does.
#include "store/change_counts.h"

namespace zarn {

namespace {

// No statement here can conflict (a row is added only when missing and its
// key never changes), so a writer's own OR clause - INSERT OR REPLACE into
// docs - cannot turn a count into a replace or a failure. The document's note
// takes the count after this write, which is above any count read before it,
// whatever other triggers run.
#define ZARN_COUNT_WRITE(ROW)                                                                 \
  " INSERT INTO collection_changes (collection, writes) SELECT " ROW                          \
  ".collection, 0"                                                                            \
  " WHERE NOT EXISTS (SELECT 1 FROM collection_changes WHERE collection = " ROW               \
  ".collection);"                                                                             \
  " UPDATE collection_changes SET writes = writes + 1 WHERE collection = " ROW                \
  ".collection;"                                                                              \
  " INSERT INTO doc_changes (collection, id, writes) SELECT " ROW ".collection, " ROW         \
  ".id, 0"                                                                                    \
  " WHERE NOT EXISTS (SELECT 1 FROM doc_changes WHERE collection = " ROW                      \
  ".collection"                                                                               \
  " AND id = " ROW                                                                            \
  ".id);"                                                                                     \
  " UPDATE doc_changes SET writes = (SELECT writes FROM collection_changes WHERE collection " \
  "= " ROW ".collection) WHERE collection = " ROW ".collection AND id = " ROW ".id;"

// The first triggers counted collections only; files that have them get these instead.
constexpr const char* kChangeCounts =
    "CREATE TABLE IF NOT EXISTS collection_changes ("
    " collection TEXT PRIMARY KEY,"
    " writes INTEGER NOT NULL"
    ");"
    "CREATE TABLE IF NOT EXISTS doc_changes ("
    " collection TEXT NOT NULL,"
    " id TEXT NOT NULL,"
    " writes INTEGER NOT NULL,"
    " PRIMARY KEY (collection, id)"
    ");"
    "CREATE INDEX IF NOT EXISTS idx_doc_changes_writes ON doc_changes (collection, writes);"
    "DROP TRIGGER IF EXISTS docs_count_insert;"
    "DROP TRIGGER IF EXISTS docs_count_update;"
    "DROP TRIGGER IF EXISTS docs_count_delete;"
    "CREATE TRIGGER IF NOT EXISTS docs_note_insert AFTER INSERT ON docs BEGIN" ZARN_COUNT_WRITE("NEW") " END;"
    "CREATE TRIGGER IF NOT EXISTS docs_note_update AFTER UPDATE ON docs BEGIN" ZARN_COUNT_WRITE("OLD")
    ZARN_COUNT_WRITE("NEW") " END;"
    "CREATE TRIGGER IF NOT EXISTS docs_note_delete AFTER DELETE ON docs BEGIN" ZARN_COUNT_WRITE("OLD") " END;";

#undef ZARN_COUNT_WRITE

constexpr const char* kChangedDocs =
    "SELECT id FROM doc_changes WHERE collection = ?1 AND writes > ?2 LIMIT ?3";

constexpr const char* kReadCounts = "SELECT collection, writes FROM collection_changes";
constexpr const char* kReadCount = "SELECT writes FROM collection_changes WHERE collection = ?1";
constexpr const char* kSchemaVersion = "PRAGMA schema_version";

std::int64_t schema_cookie(Connection& c) {
  auto q = c.prepare(kSchemaVersion);
  if (!q.step()) c.fail();
  return q.column_int64(0);
}

}  // namespace

void add_change_counts(Connection& c) { c.exec(kChangeCounts); }

ChangeCounts read_change_counts(Connection& c) {
  ChangeCounts counts;
  counts.schema = schema_cookie(c);
  auto q = c.prepare(kReadCounts);
  while (q.step()) counts.by_collection[std::string(q.column_text(0))] = q.column_int64(1);
  return counts;
}

CollectionMark collection_mark(Connection& c, std::string_view collection) {
  CollectionMark mark;
  mark.schema = schema_cookie(c);
  auto q = c.prepare(kReadCount);
  q.bind_text(1, collection);
  if (q.step()) mark.writes = q.column_int64(0);
  return mark;
}

std::optional<std::vector<std::string>> docs_written_since(Connection& c,
                                                           std::string_view collection,
                                                           std::int64_t since, size_t most) {
  auto q = c.prepare(kChangedDocs);
  q.bind_text(1, collection);
  q.bind_int64(2, since);
  q.bind_int64(3, static_cast<std::int64_t>(most) + 1);
  std::vector<std::string> ids;
  while (q.step()) ids.emplace_back(q.column_text(0));
  if (ids.size() > most) return std::nullopt;
  return ids;
}

std::optional<std::set<std::string>> collections_changed(const ChangeCounts& before,
                                                         const ChangeCounts& after) {
  if (before.schema != after.schema) return std::nullopt;
  std::set<std::string> changed;
  for (const auto& [name, writes] : after.by_collection) {
    auto it = before.by_collection.find(name);
    if (it == before.by_collection.end() || it->second != writes) changed.insert(name);
  }
  for (const auto& [name, writes] : before.by_collection)
    if (after.by_collection.count(name) == 0) changed.insert(name);
  return changed;
}

}  // namespace zarn
