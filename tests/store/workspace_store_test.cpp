/*
 * Exercises the workspace store and its document and setting helpers on a real SQLite file that a
 * raw second connection, the sqlite3 command and other threads also write. Each StoreTest gets a
 * fresh temporary folder with a store opened on zdx.sqlite3, and raw connections read rows
 * directly to check what the store wrote. The tests cover how the sort column and the stored text
 * are derived, the id rule, list order, shallow patching, waiting for other writers, rollback, and
 * what a reopen keeps or adds. Later tests cover the change watcher, the trigger-kept write counts
 * and noted ids, and the store mutex's lock rank.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "store/change_counts.h"
#include "store/change_watcher.h"
#include "store/workspace_store.h"
#include "support/raw_sqlite.h"
#include "support/test_support.h"
#include "support/user_error.h"

namespace zarn {
namespace {

using testing::RecordingSink;
using testing::TempDir;

using OtherWriter = testing::RawSqlite;

// Members start up in declaration order, so the folder exists before the path is formed and the
// path before the store opens it.
class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path db = dir.path() / "zdx.sqlite3";
  // The store is a shared pointer, so the watcher tests can copy it into threads that outlive the
  // test body.
  StorePtr store = WorkspaceStore::open(db);
};

// The sort column takes the document's "sort" only when it is a number, and 0.0 otherwise. The
// json column holds dump of the document unchanged, a string "sort" included.
TEST_F(StoreTest, SortColumnTakesOnlyNumbersAndTextKeepsTheDocumentAsGiven) {
  struct Case {
    const char* doc;
    const char* column;
  } cases[] = {
      {R"({"id":"a","sort":2})", "2.0"},    {R"({"id":"b","sort":"2"})", "0.0"},
      {R"({"id":"c","sort":null})", "0.0"}, {R"({"id":"d"})", "0.0"},
      {R"({"id":"e","sort":1.5})", "1.5"},
  };
  OtherWriter raw(db);
  for (const auto& c : cases) {
    json doc = json::parse(c.doc);
    put_doc_row(*store, "things", doc);
    std::string id = doc["id"];
    // printf with one decimal lets an integer 2 and a real 2 both read as "2.0".
    EXPECT_EQ(raw.text("SELECT printf('%.1f', sort) FROM docs WHERE id='" + id + "'"), c.column);
    EXPECT_EQ(raw.text("SELECT json FROM docs WHERE id='" + id + "'"), dump(doc));
  }
}

// A missing id, a numeric id, an array and a bare string all fail with the same message, which
// names the collection.
TEST_F(StoreTest, DocumentsNeedATextId) {
  for (const char* bad : {R"({"name":"x"})", R"({"id":7})", R"([1])", R"("text")"}) {
    try {
      put_doc_row(*store, "companies", json::parse(bad));
      ADD_FAILURE() << bad;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "a companies document needs a string id");
    }
  }
  // An empty string still counts as a string id and is stored.
  put_doc_row(*store, "companies", json::parse(R"({"id":""})"));
  EXPECT_TRUE(get_doc(*store, "companies", ""));
}

// Rows sort by sort, then write time, then id. z and y share sort 1 and z was written first. m has
// no sort, so it gets 0. p and q share sort 0 with an earlier write time than m, so they lead in
// id order: p, q, m, z, y, a.
TEST_F(StoreTest, ListOrderIsSortThenWriteTimeThenId) {
  put_doc_row(*store, "c", json::parse(R"({"id":"z","sort":1})"));
  put_doc_row(*store, "c", json::parse(R"({"id":"y","sort":1})"));
  put_doc_row(*store, "c", json::parse(R"({"id":"a","sort":5})"));
  put_doc_row(*store, "c", json::parse(R"({"id":"m"})"));
  // Same sort and same write time: id order.
  OtherWriter raw(db);
  raw.exec(
      "INSERT INTO docs VALUES ('c','q','{\"id\":\"q\"}',0,'2020-01-01T00:00:00+00:00'),"
      "('c','p','{\"id\":\"p\"}',0,'2020-01-01T00:00:00+00:00')");
  std::vector<std::string> ids;
  for (auto& d : list_docs(*store, "c")) ids.push_back(d["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"p", "q", "m", "z", "y", "a"}));
  // Rewriting keeps one row and moves it after its equals.
  put_doc_row(*store, "c", json::parse(R"({"id":"z","sort":1})"));
  ids.clear();
  for (auto& d : list_docs(*store, "c")) ids.push_back(d["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"p", "q", "m", "y", "z", "a"}));
}

// Only top-level keys merge: "nested" is replaced whole, so y is dropped, and a null value is
// stored rather than deleting "title".
TEST_F(StoreTest, PatchIsShallowAndKeepsNulls) {
  put_doc_row(*store, "c", json::parse(R"({"id":"a","title":"t","nested":{"x":1,"y":2}})"));
  json merged =
      patch_doc_merge(*store, "c", "a", json::parse(R"({"title":null,"nested":{"x":3}})"));
  // dump writes keys sorted, which is why id, nested and title come out in that order.
  EXPECT_EQ(dump(merged), R"({"id":"a","nested":{"x":3},"title":null})");
  EXPECT_EQ(dump(*get_doc(*store, "c", "a")), dump(merged));
  // An array patch writes the document back unchanged.
  EXPECT_EQ(dump(patch_doc_merge(*store, "c", "a", json::array({1}))), dump(merged));
  // A patch carrying another id writes a copy under it.
  patch_doc_merge(*store, "c", "a", json::parse(R"({"id":"b"})"));
  EXPECT_TRUE(get_doc(*store, "c", "a"));
  EXPECT_TRUE(get_doc(*store, "c", "b"));
  try {
    // The merged id must pass the same string-id rule as a put.
    patch_doc_merge(*store, "c", "a", json::parse(R"({"id":5})"));
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "a c document needs a string id");
  }
  try {
    // Patching an absent document throws and, as checked below, writes nothing.
    patch_doc_merge(*store, "c", "missing", json::object());
    ADD_FAILURE();
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "no c document missing");
  }
  EXPECT_FALSE(get_doc(*store, "c", "missing"));
}

// A row with truncated JSON makes get and list throw UserError. Deleting it, or an id never
// stored, does not throw.
TEST_F(StoreTest, DamagedRowsFailWithTheReadersTextAndNullSettingsStayNull) {
  OtherWriter raw(db);
  raw.exec("INSERT INTO docs VALUES ('c','bad','{\"id\":',0,'2020-01-01T00:00:00+00:00')");
  EXPECT_THROW(get_doc(*store, "c", "bad"), UserError);
  EXPECT_THROW(list_docs(*store, "c"), UserError);
  delete_doc_row(*store, "c", "bad");
  delete_doc_row(*store, "c", "never-there");
  EXPECT_TRUE(list_docs(*store, "c").empty());
  // A setting stored as JSON null reads back as a present null, unlike an absent key, which gives
  // an empty optional.
  put_setting(*store, "ui_nav", nullptr);
  auto value = get_setting(*store, "ui_nav");
  ASSERT_TRUE(value);
  EXPECT_TRUE(value->is_null());
  EXPECT_FALSE(get_setting(*store, "absent"));
}

// The other connection holds the write lock from BEGIN IMMEDIATE until it commits 300 ms later.
// The patch must wait and then read the committed row, so the result carries both "theirs" and
// "ours".
TEST_F(StoreTest, PatchWaitsForAnotherWriterAndAppliesOnTopOfIt) {
  put_doc_row(*store, "c", json::parse(R"({"id":"a"})"));
  OtherWriter other(db);
  ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
  other.exec("UPDATE docs SET json='{\"id\":\"a\",\"theirs\":1}' WHERE id='a'");
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  json merged = patch_doc_merge(*store, "c", "a", json::parse(R"({"ours":2})"));
  commit.join();
  EXPECT_EQ(dump(merged), R"({"id":"a","ours":2,"theirs":1})");
}

// update_doc reads, changes and writes under the store's lock, so 300 increments from each of two
// threads must end at 300 for both keys. An unlocked read-modify-write could lose some.
TEST_F(StoreTest, ConcurrentPatchesOfDifferentKeysLoseNothing) {
  put_doc_row(*store, "c", json::parse(R"({"id":"a","x":0,"y":0})"));
  auto bump = [&](const char* key) {
    for (int i = 1; i <= 300; ++i) {
      // The document exists throughout, so the callback dereferences the optional without a check.
      update_doc(*store, "c", "a", [&](std::optional<json> doc) -> std::optional<json> {
        (*doc)[key] = (*doc)[key].get<int>() + 1;
        return doc;
      });
    }
  };
  std::thread a(bump, "x"), b(bump, "y");
  a.join();
  b.join();
  json doc = *get_doc(*store, "c", "a");
  EXPECT_EQ(doc["x"], 300);
  EXPECT_EQ(doc["y"], 300);
}

TEST_F(StoreTest, TransactionRollsBackOnFailure) {
  put_doc_row(*store, "c", json::parse(R"({"id":"keep"})"));
  // The exception leaves the transaction, which undoes the collection delete and passes the error
  // on.
  EXPECT_THROW(store->transaction([](Connection& c) {
    rows::delete_collection(c, "c");
    throw UserError("stop");
  }),
               UserError);
  EXPECT_TRUE(get_doc(*store, "c", "keep"));
}

// A reopen must keep a meta value it did not write and leave the journal in WAL mode.
TEST_F(StoreTest, SecondOpenKeepsSchemaAndMetaValue) {
  OtherWriter raw(db);
  raw.exec("UPDATE meta SET value='7'");
  auto again = WorkspaceStore::open(db);
  EXPECT_EQ(raw.text("SELECT value FROM meta WHERE key='schema_version'"), "7");
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
}

// The watcher polls every 50 ms. This process's own read and write must raise no event, and one
// insert from another connection must raise exactly one within 5 seconds.
TEST_F(StoreTest, WatcherSeesOtherProcessesCommitsOnly) {
  // The watcher never ends, so what it holds must outlive the test.
  auto& events = *new RecordingSink;
  std::thread([&events, s = store] {
    watch_store_changes(events, s, std::chrono::milliseconds(50));
  }).detach();
  // The pause gives the watcher time to take its starting state before any write.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Our own writes (including after an open read) do not move it.
  get_doc(*store, "c", "x");
  put_doc_row(*store, "c", json::parse(R"({"id":"own"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(events.count(), 0);
  OtherWriter other(db);
  other.exec("INSERT INTO docs VALUES ('c','theirs','{\"id\":\"theirs\"}',0,'x')");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (events.count() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(events.count(), 1);
}

// With a poll longer than the test, only the watch on the file can notice
// another process's commits: each gives one event, this process's writes none.
TEST_F(StoreTest, WatcherWakesOnAnotherProcessesCommitBeforeItsPoll) {
  // An hour-long poll cannot fire during the test, so every event here comes from watching the
  // file.
  auto& events = *new RecordingSink;
  std::thread([&events, s = store] {
    watch_store_changes(events, s, std::chrono::hours(1));
  }).detach();
  // Each commit runs through the sqlite3 command, a separate process.
  const std::string shell = "sqlite3 '" + db.string() + "' ";
  int commits = 0;
  auto commit = [&] {
    ++commits;
    // Unflushed, so the commit shows as soon as it is written, however busy the disk.
    std::string sql = "PRAGMA synchronous=OFF; INSERT INTO docs VALUES ('c','t" +
                      std::to_string(commits) + "','{}',0,'x')";
    ASSERT_EQ(std::system((shell + "\"" + sql + "\"").c_str()), 0);
  };
  // Waits up to the given time for the count to reach the wanted number and returns the count
  // reached, so a shortfall shows the actual number.
  auto events_after = [&](int wanted, std::chrono::seconds most) {
    auto deadline = std::chrono::steady_clock::now() + most;
    while (events.count() < wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return events.count();
  };
  // The thread may not watch yet: commit until a first event comes.
  while (events.count() == 0 && commits < 50) {
    // Up to 50 commits, each followed by a one-second wait, until the first event shows the
    // watcher is live.
    commit();
    events_after(1, std::chrono::seconds(1));
  }
  ASSERT_EQ(events.count(), 1);
  // Each round pairs an own write with one outside commit, so the count must rise by exactly one:
  // 2, 3, then 4.
  for (int n = 2; n <= 4; ++n) {
    put_doc_row(*store, "c", json::parse(R"({"id":"own"})"));
    commit();
    EXPECT_EQ(events_after(n, std::chrono::seconds(30)), n);
  }
  // A last own write with no outside commit must leave the count at 4.
  put_doc_row(*store, "c", json::parse(R"({"id":"own"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(events.count(), 4);
}

// Every writer's change names the collections it touched: this process, another
// connection whatever its conflict clause, and the sqlite3 command.
TEST_F(StoreTest, WriteCountsNameTheCollectionsEveryWriterChanged) {
  // Seeding three collections gives later cases existing rows to patch, replace, move and delete.
  put_doc_row(*store, "notes", json::parse(R"({"id":"n1"})"));
  put_doc_row(*store, "events", json::parse(R"({"id":"e1"})"));
  put_doc_row(*store, "people", json::parse(R"({"id":"p1"})"));
  OtherWriter other(db);
  const std::string shell = "sqlite3 '" + db.string() + "' ";
  struct Case {
    const char* what;
    std::function<void()> write;
    std::set<std::string> changed;
  } cases[] = {
      {"own put", [&] { put_doc_row(*store, "notes", json::parse(R"({"id":"n2"})")); }, {"notes"}},
      {"own patch",
       [&] { patch_doc_merge(*store, "events", "e1", json::parse(R"({"x":1})")); },
       {"events"}},
      {"own delete", [&] { delete_doc_row(*store, "notes", "n2"); }, {"notes"}},
      {"own delete of nothing", [&] { delete_doc_row(*store, "notes", "none"); }, {}},
      {"own setting", [&] { put_setting(*store, "rules", json::object()); }, {}},
      {"other upsert",
       [&] {
         EXPECT_EQ(other.exec("INSERT INTO docs VALUES ('events','e2','{\"id\":\"e2\"}',0,'t') "
                              "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json"),
                   SQLITE_OK);
       },
       {"events"}},
      {"other insert or replace",
       [&] {
         EXPECT_EQ(
             other.exec(
                 "INSERT OR REPLACE INTO docs VALUES ('events','e2','{\"id\":\"e2\"}',0,'t')"),
             SQLITE_OK);
       },
       {"events"}},
      {"other insert or abort",
       [&] {
         EXPECT_EQ(
             other.exec("INSERT OR ABORT INTO docs VALUES ('people','p2','{\"id\":\"p2\"}',0,'t')"),
             SQLITE_OK);
       },
       {"people"}},
      {"other move between collections",
       [&] {
         EXPECT_EQ(other.exec("UPDATE docs SET collection = 'risks' WHERE id = 'p2'"), SQLITE_OK);
       },
       {"people", "risks"}},
      {"other rolled back",
       [&] {
         // The rollback undoes the triggers' count updates along with the delete, so nothing shows
         // as changed.
         other.exec("BEGIN; DELETE FROM docs WHERE collection = 'events';");
         other.exec("ROLLBACK");
       },
       {}},
      {"sqlite3 command",
       [&] { EXPECT_EQ(std::system((shell + "\"DELETE FROM docs WHERE id = 'n1'\"").c_str()), 0); },
       {"notes"}},
      {"sqlite3 command, two collections",
       [&] {
         EXPECT_EQ(std::system((shell + "\"UPDATE docs SET json = json WHERE collection IN "
                                        "('events', 'risks')\"")
                                   .c_str()),
                   0);
       },
       {"events", "risks"}},
  };
  // Counts are read under the store's lock just before and after each write. collections_changed
  // gives the set of collections whose counts moved: a setting or a delete of nothing gives an
  // empty set, and a move counts both collections.
  for (const auto& c : cases) {
    ChangeCounts before = store->locked([](Connection& conn) { return read_change_counts(conn); });
    c.write();
    ChangeCounts after = store->locked([](Connection& conn) { return read_change_counts(conn); });
    EXPECT_EQ(collections_changed(before, after), c.changed) << c.what;
  }
}

// A workspace file written before the counts existed gets them at the next
// open, keeps its documents, and from then on counts the writes of others.
TEST(StoreMigration, OlderFileGetsWriteCountsAtOpen) {
  // The file is built as schema version 1 with no triggers, so the counts must be added by the
  // open.
  TempDir dir;
  auto db = dir.path() / "zdx.sqlite3";
  {
    OtherWriter old(db);
    ASSERT_EQ(
        old.exec(
            "CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
            " sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, "
            "id));"
            "CREATE INDEX idx_docs_sort ON docs (collection, sort);"
            "CREATE TABLE settings (key TEXT PRIMARY KEY, json TEXT NOT NULL, updated_at TEXT NOT "
            "NULL);"
            "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "INSERT INTO meta VALUES ('schema_version', '1');"
            "INSERT INTO docs VALUES ('notes','n1','{\"id\":\"n1\"}',0,'t');"),
        SQLITE_OK);
  }
  auto store = WorkspaceStore::open(db);
  EXPECT_EQ(list_docs(*store, "notes"), json::parse(R"([{"id":"n1"}])").get<std::vector<json>>());
  ChangeCounts before = store->locked([](Connection& c) { return read_change_counts(c); });
  // Nothing has been counted yet, since the only row was written before the triggers existed.
  EXPECT_TRUE(before.by_collection.empty());
  OtherWriter tool_server(db);
  ASSERT_EQ(tool_server.exec("UPDATE docs SET json = '{\"id\":\"n1\",\"x\":1}' WHERE id = 'n1'"),
            SQLITE_OK);
  ChangeCounts after = store->locked([](Connection& c) { return read_change_counts(c); });
  EXPECT_EQ(collections_changed(before, after), std::set<std::string>{"notes"});
  // A second open finds them in place and adds nothing.
  auto again = WorkspaceStore::open(db);
  // Three triggers after the second open shows the reopen added none.
  EXPECT_EQ(tool_server.text("SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"), "3");
  EXPECT_EQ(again->locked([](Connection& c) { return read_change_counts(c); }).by_collection,
            after.by_collection);
}

// A change of the schema (a trigger dropped, the file replaced) means a count may be missing.
TEST_F(StoreTest, SchemaChangeMeansEverythingMayHaveChanged) {
  // Creating any table changes the schema. collections_changed then gives nullopt rather than a
  // set, meaning any collection may have changed.
  ChangeCounts before = store->locked([](Connection& c) { return read_change_counts(c); });
  OtherWriter other(db);
  ASSERT_EQ(other.exec("CREATE TABLE unrelated (x)"), SQLITE_OK);
  ChangeCounts after = store->locked([](Connection& c) { return read_change_counts(c); });
  EXPECT_EQ(collections_changed(before, after), std::nullopt);
}

// Every writer's change notes the ids it wrote, each above the count read before
// it: this process, another connection whatever its conflict clause, a delete,
// a move to another collection.
TEST_F(StoreTest, WrittenDocumentsAreNotedWithTheirCollectionsCount) {
  put_doc_row(*store, "events", json::parse(R"({"id":"e1"})"));
  put_doc_row(*store, "events", json::parse(R"({"id":"e2"})"));
  OtherWriter other(db);
  // A collection never counted reads as 0.
  auto since_now = [&](const char* collection) {
    ChangeCounts counts = store->locked([](Connection& c) { return read_change_counts(c); });
    auto it = counts.by_collection.find(collection);
    return it == counts.by_collection.end() ? std::int64_t{0} : it->second;
  };
  // docs_written_since gives the ids written after the given count, or nullopt when there are more
  // than the limit of 8, which shows here as "(too many)".
  auto written = [&](const char* collection, std::int64_t since) {
    auto ids =
        store->locked([&](Connection& c) { return docs_written_since(c, collection, since, 8); });
    if (!ids) return std::set<std::string>{"(too many)"};
    return std::set<std::string>(ids->begin(), ids->end());
  };
  struct Case {
    const char* what;
    const char* collection;
    std::function<void()> write;
    std::set<std::string> ids;
  } cases[] = {
      {"own put",
       "events",
       [&] { put_doc_row(*store, "events", json::parse(R"({"id":"e3"})")); },
       {"e3"}},
      {"own delete", "events", [&] { delete_doc_row(*store, "events", "e3"); }, {"e3"}},
      {"other upsert",
       "events",
       [&] {
         other.exec(
             "INSERT INTO docs VALUES ('events','e1','{\"id\":\"e1\"}',0,'t') "
             "ON CONFLICT(collection, id) DO UPDATE SET json = excluded.json");
       },
       {"e1"}},
      {"other insert or replace",
       "events",
       [&] {
         other.exec("INSERT OR REPLACE INTO docs VALUES ('events','e2','{\"id\":\"e2\"}',0,'t')");
       },
       {"e2"}},
      {"other delete of two",
       "events",
       [&] { other.exec("DELETE FROM docs WHERE collection = 'events'"); },
       {"e1", "e2"}},
      {"other insert then move",
       "risks",
       [&] {
         other.exec("INSERT INTO docs VALUES ('people','p1','{\"id\":\"p1\"}',0,'t')");
         other.exec("UPDATE docs SET collection = 'risks' WHERE id = 'p1'");
       },
       {"p1"}},
      {"more than asked for",
       "notes",
       [&] {
         // Nine writes exceed the limit of 8, so no list comes back.
         for (int i = 0; i < 9; ++i)
           put_doc_row(*store, "notes", json{{"id", "n" + std::to_string(i)}});
       },
       {"(too many)"}},
  };
  for (const auto& c : cases) {
    // The count is taken just before each write, so only that write's ids should show.
    std::int64_t since = since_now(c.collection);
    c.write();
    EXPECT_EQ(written(c.collection, since), c.ids) << c.what;
  }
  // p1 was moved to risks, yet its insert stays noted under people from count 0.
  EXPECT_EQ(written("people", 0), std::set<std::string>{"p1"});
}

// A file with the first triggers, which counted collections only, gets the ones
// that also note documents, and each write is counted once.
TEST(StoreMigration, FirstTriggersAreReplacedAtOpen) {
  // The old file has one counting trigger and notes=1 from n1's insert.
  TempDir dir;
  auto db = dir.path() / "zdx.sqlite3";
  {
    OtherWriter old(db);
    ASSERT_EQ(
        old.exec(
            "CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
            " sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, "
            "id));"
            "CREATE TABLE collection_changes (collection TEXT PRIMARY KEY, writes INTEGER NOT "
            "NULL);"
            "CREATE TRIGGER docs_count_insert AFTER INSERT ON docs BEGIN"
            " INSERT INTO collection_changes (collection, writes) SELECT NEW.collection, 0"
            " WHERE NOT EXISTS (SELECT 1 FROM collection_changes WHERE collection = "
            "NEW.collection);"
            " UPDATE collection_changes SET writes = writes + 1 WHERE collection = NEW.collection; "
            "END;"
            "INSERT INTO docs VALUES ('notes','n1','{\"id\":\"n1\"}',0,'t');"),
        SQLITE_OK);
  }
  auto store = WorkspaceStore::open(db);
  OtherWriter tool_server(db);
  EXPECT_EQ(tool_server.text("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                             "WHERE type = 'trigger' ORDER BY name)"),
            "docs_note_delete,docs_note_insert,docs_note_update");
  // After the open, n2's insert makes notes 2. If the old trigger still fired beside the new ones,
  // the count would be 3.
  ASSERT_EQ(tool_server.exec("INSERT INTO docs VALUES ('notes','n2','{\"id\":\"n2\"}',0,'t')"),
            SQLITE_OK);
  EXPECT_EQ(
      store->locked([](Connection& c) { return read_change_counts(c); }).by_collection.at("notes"),
      2);
  // Since count 1, only n2 is noted.
  EXPECT_EQ(store->locked([](Connection& c) { return docs_written_since(c, "notes", 1, 8); }),
            std::vector<std::string>{"n2"});
}

#ifndef NDEBUG
// The store's mutex has its place in the lock order: it may be taken inside the
// runtime's locks and may hold a child process's, and a debug build stops at
// the reverse before it can deadlock.
using StoreLockOrderDeathTest = StoreTest;
// The store's mutex may be taken while RunStop is held, and ChildProcess may be taken inside it.
// Taking the store while holding ChildProcess must abort in a debug build.
TEST_F(StoreLockOrderDeathTest, TheStoresMutexTakesItsRank) {
  // The threadsafe style runs the death statement in a freshly started copy of the test binary,
  // the style gtest advises when threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RankedMutex run_stop(LockRank::RunStop), child(LockRank::ChildProcess);
  {
    std::lock_guard<RankedMutex> outer(run_stop);
    store->locked([&](Connection&) { std::lock_guard<RankedMutex> inner(child); });
  }
  // The expected message carries the numeric rank of LockRank::Store.
  EXPECT_DEATH(
      {
        std::lock_guard<RankedMutex> outer(child);
        store->locked([](Connection&) {});
      },
      "lock rank " + std::to_string(static_cast<int>(LockRank::Store)) + " taken out of order");
}
#endif

}  // namespace
}  // namespace zarn
