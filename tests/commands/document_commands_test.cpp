/*
 * Checks the document commands against a real SQLite workspace: state loading, put, patch, delete,
 * import, settings and wipe. It also covers how the state answer follows rows written by other
 * programs and the supervisor's running runs. Most tests go through testing::call on a TestApp and
 * count announced events. Some open the database file directly with the sqlite3 C API or the
 * sqlite3 shell to plant rows the app never wrote. Two tests count minor page faults with
 * getrusage to check how the large state answer's buffer is allocated.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdlib>
#include <thread>

#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "store/collections.h"
#include "store/workspace_store.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::call;
using testing::TestApp;

// Reduces documents to an array of their ids in order, so one comparison checks both membership
// and order.
json ids_of(const json& docs) {
  json out = json::array();
  for (const auto& d : docs) out.push_back(d["id"]);
  return out;
}

// Fixing the total at 21 keys catches any extra top-level key beside the listed collections,
// settings and running; requests is stored but never listed.
TEST(DocumentCommands, StateHasEveryCollectionSettingsAndRunning) {
  TestApp t;
  auto state = call(t.app, "get_state").value;
  EXPECT_EQ(state.size(), 21u);
  for (auto name : kWorkspaceCollections) EXPECT_TRUE(state[std::string(name)].is_array());
  EXPECT_TRUE(state["settings"].is_object());
  EXPECT_TRUE(state["running"].is_array());
  EXPECT_FALSE(state.contains("requests"));
}

// Minor faults are page faults served without reading disk, such as the first touch of fresh
// memory. The count covers the whole process.
long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Past 32 MB an answer would be a fresh mapping each time, every page of it faulted in again.
TEST(DocumentCommands, ALargeStateAnswerReusesThePagesOfTheLastOne) {
  if (testing::kSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
  TestApp t;
  // 450 notes of 100,000 characters give an answer above 45 MB, past the 32 MB named above and
  // checked by the 40,000,000-byte floor.
  const std::string text(100'000, 'x');
  t.app.store->transaction([&](Connection& c) {
    for (int i = 0; i < 450; ++i)
      rows::put_doc(c, "notes", {{"id", "n" + std::to_string(i)}, {"text", text}});
  });
  size_t bytes = 0;
  // Each call dispatches get_state with a fresh reply whose callback keeps only the answer's size.
  auto answer = [&] {
    ReplyToken reply([&](bool ok, std::string value) {
      EXPECT_TRUE(ok);
      bytes = value.size();
    });
    dispatch_command(t.app, "get_state", json::object(), std::move(reply));
  };
  // The first answers grow their buffer and leave the heap in pieces; then it settles.
  answer();
  answer();
  // Only the third answer is measured, once two earlier answers have let the buffer and heap
  // settle.
  long before = minor_faults();
  answer();
  long faults = minor_faults() - before;
  ASSERT_GT(bytes, size_t{40'000'000});
  // The bound is a quarter of the answer's 4096-byte pages. For about 45 MB that is roughly 11,000
  // pages and fewer than about 2,700 faults, far below faulting every page in again.
  EXPECT_LT(faults, static_cast<long>(bytes / 4096 / 4)) << "of " << bytes / 4096 << " pages";
}

// The read-ahead the app starts at opening leaves the first answer its room, which
// is then faulted in once rather than grown into and copied.
TEST(DocumentCommands, TheFirstAnswerAfterTheReadAheadIsGivenItsRoomAtOnce) {
  if (testing::kSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps its own pages";
  TestApp t;
  // 700 runs of 100,000 characters make an answer above 70 MB, checked against a 60,000,000-byte
  // floor.
  const std::string text(100'000, 'y');
  t.app.store->transaction([&](Connection& c) {
    for (int i = 0; i < 700; ++i)
      rows::put_doc(c, "runs", {{"id", "r" + std::to_string(i)}, {"text", text}});
  });
  // The read-ahead runs on its own thread and is joined before the first count is taken, so its
  // own faults stay outside the measurement.
  std::thread([&] { commands::read_state_ahead(t.app); }).join();
  size_t bytes = 0;
  long before = minor_faults();
  ReplyToken reply([&](bool ok, std::string value) {
    EXPECT_TRUE(ok);
    bytes = value.size();
  });
  dispatch_command(t.app, "get_state", json::object(), std::move(reply));
  long faults = minor_faults() - before;
  ASSERT_GT(bytes, size_t{60'000'000});
  // The answer's pages once, and the stored texts' as they are read: about twice its pages in a
  // fresh process, where growing into it costs three and a half.
  EXPECT_LT(faults, static_cast<long>(bytes / 4096 * 5 / 2)) << "of " << bytes / 4096 << " pages";
}

// requests accepts a write and announces it even though the state hides that collection.
TEST(DocumentCommands, WritesAnnounceOnlyWhenTheySucceed) {
  TestApp t;
  EXPECT_TRUE(call(t.app, "put_doc", {{"collection", "requests"}, {"doc", {{"id", "rq-1"}}}}).ok);
  EXPECT_TRUE(call(t.app, "put_doc", {{"collection", "companies"}, {"doc", {{"id", "c1"}}}}).ok);
  EXPECT_EQ(t.events.count(), 2);
  // A non-string id and a patch of a missing document both fail with sentences and leave the event
  // count at 2.
  auto bad = call(t.app, "put_doc", {{"collection", "companies"}, {"doc", {{"id", 1}}}});
  EXPECT_EQ(bad.error, "a companies document needs a string id");
  auto missing = call(t.app, "patch_doc",
                      {{"collection", "companies"}, {"id", "nope"}, {"patch", json::object()}});
  EXPECT_EQ(missing.error, "no companies document nope");
  EXPECT_EQ(t.events.count(), 2);

  // A patch that renames leaves both; a stored-but-unlisted collection stays hidden.
  auto renamed = call(t.app, "patch_doc",
                      {{"collection", "companies"}, {"id", "c1"}, {"patch", {{"id", "c2"}}}});
  // The reply carries the patched document under its new id.
  EXPECT_EQ(renamed.value["id"], "c2");
  auto state = call(t.app, "get_state").value;
  EXPECT_EQ(ids_of(state["companies"]), json::parse(R"(["c1","c2"])"));
  EXPECT_FALSE(state.contains("requests"));

  // Deleting an id that never existed still succeeds and announces. Together with the rename this
  // takes the count from 2 to 4.
  EXPECT_TRUE(call(t.app, "delete_doc", {{"collection", "companies"}, {"id", "never"}}).ok);
  EXPECT_EQ(t.events.count(), 4);
}

// The setup writes a company, a person and a profile setting, then clears events so only the
// import's single announcement is counted.
TEST(DocumentCommands, ImportReplacesNamedCollectionsOnly) {
  TestApp t;
  call(t.app, "put_doc", {{"collection", "companies"}, {"doc", {{"id", "old"}}}});
  call(t.app, "put_doc", {{"collection", "people"}, {"doc", {{"id", "pe-1"}}}});
  call(t.app, "set_setting", {{"key", "profile"}, {"value", {{"name", "You"}}}});
  t.events.clear();
  // The snapshot names companies, requests, settings and an unknown key. people and the profile
  // setting, which it does not name, must survive, while companies is replaced wholesale.
  json snapshot = json::parse(R"({
    "companies": [{"id":"a"},{"id":"b","sort":null},{"id":"c"},{"id":"d"}],
    "requests": [{"id":"rq-x"}],
    "settings": {"theme": {"x": 1}},
    "unknown": 5
  })");
  ASSERT_TRUE(call(t.app, "import_snapshot", {{"snapshot", snapshot}}).ok);
  EXPECT_EQ(t.events.count(), 1);
  auto state = call(t.app, "get_state").value;
  EXPECT_EQ(ids_of(state["companies"]), json::parse(R"(["a","b","c","d"])"));
  // d, at index 3 and without a sort, comes back with sort 3.0, while b's explicit null sort is
  // kept as null.
  EXPECT_EQ(dump(state["companies"][3]), R"({"id":"d","sort":3.0})");
  EXPECT_TRUE(state["companies"][1]["sort"].is_null());
  EXPECT_EQ(ids_of(state["people"]), json::parse(R"(["pe-1"])"));
  EXPECT_EQ(state["settings"]["profile"]["name"], "You");
  EXPECT_EQ(state["settings"]["theme"]["x"], 1);
  // requests is not imported.
  sqlite3* db = nullptr;
  // requests is neither listed by get_state nor written by the import, so the check reads the docs
  // table itself.
  sqlite3_open(t.db_path().c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM docs WHERE collection='requests'", -1, &st, nullptr);
  sqlite3_step(st);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);

  // An empty companies array still replaces the collection, leaving it empty instead of being
  // skipped.
  ASSERT_TRUE(call(t.app, "import_snapshot", {{"snapshot", {{"companies", json::array()}}}}).ok);
  EXPECT_TRUE(call(t.app, "get_state").value["companies"].empty());
}

TEST(DocumentCommands, AFailedImportLeavesTheWorkspaceAsItWas) {
  TestApp t;
  call(t.app, "put_doc", {{"collection", "companies"}, {"doc", {{"id", "keep"}}}});
  t.events.clear();
  // Each snapshot holds two good companies and a bad third: null, a number, a string or an object
  // with no id. All four give the same sentence, and afterwards neither a, b nor theme exists
  // while keep remains, so nothing of a failed import is kept.
  for (const char* third : {"null", "7", R"("text")", R"({"name":"no id"})"}) {
    json snapshot = json::parse(std::string(R"({"companies":[{"id":"a"},{"id":"b"},)") + third +
                                R"(],"settings":{"theme":1}})");
    auto r = call(t.app, "import_snapshot", {{"snapshot", snapshot}});
    EXPECT_EQ(r.error, "a companies document needs a string id") << third;
  }
  auto state = call(t.app, "get_state").value;
  EXPECT_EQ(ids_of(state["companies"]), json::parse(R"(["keep"])"));
  EXPECT_FALSE(state["settings"].contains("theme"));
  EXPECT_EQ(t.events.count(), 0);
}

// Wipe empties every listed collection and every setting; running stays an empty array.
TEST(DocumentCommands, WipeEmptiesDocumentsAndSettingsOnly) {
  TestApp t;
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a1"}}}});
  call(t.app, "set_setting", {{"key", "rules"}, {"value", json::object()}});
  ASSERT_TRUE(call(t.app, "wipe_workspace").ok);
  auto state = call(t.app, "get_state").value;
  for (auto name : kWorkspaceCollections) EXPECT_TRUE(state[std::string(name)].empty());
  EXPECT_EQ(state["settings"], json::object());
  EXPECT_EQ(state["running"], json::array());
}

// Rows planted with spaces, another key order and 1.50 come out with sorted keys, no whitespace
// and 1.5.
TEST(DocumentCommands, StateRewritesTextOtherWritersLeftUnsorted) {
  TestApp t;
  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  // The tool server writes with its own key order and blanks.
  sqlite3_exec(db,
               "INSERT INTO docs VALUES ('events','e1','{\"title\": \"x\", \"id\": \"e1\", \"n\": "
               "1.50}',0,'t');"
               "INSERT INTO settings VALUES ('ui_nav','{\"screen\": \"today\"}','t');",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto r = call(t.app, "get_state");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dump(r.value["events"][0]), R"({"id":"e1","n":1.5,"title":"x"})");
  EXPECT_EQ(r.value["settings"]["ui_nav"]["screen"], "today");
}

// One setting whose text is not JSON makes the whole get_state fail with the parser's message; the
// row is not skipped.
TEST(DocumentCommands, StateFailsWhenAStoredTextDoesNotParse) {
  TestApp t;
  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  sqlite3_exec(db, "INSERT INTO settings VALUES ('broken','{oops','t')", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  auto r = call(t.app, "get_state");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("parse error"), std::string::npos) << r.error;
}

// Texts checked once are remembered by their bytes: a row rewritten in place by
// another program is checked again, however little changed.
TEST(DocumentCommands, StateChecksRowsAgainAfterAnotherProgramRewritesThem) {
  TestApp t;
  call(t.app, "put_doc", {{"collection", "events"}, {"doc", {{"id", "e1"}, {"n", 1}}}});
  ASSERT_TRUE(call(t.app, "get_state").ok);
  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  auto rewrite = [&](const char* text) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE docs SET json = ?1 WHERE id = 'e1'", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, text, -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
  };
  // The new bytes differ from the text checked before, so the row is parsed again and comes out as
  // 1.5.
  rewrite(R"({"id":"e1","n":1.50})");
  auto r = call(t.app, "get_state");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(dump(r.value["events"][0]), R"({"id":"e1","n":1.5})");
  // Dropping the closing brace must fail the load, and restoring valid text must succeed again, so
  // the failure does not persist once the row is valid.
  rewrite(R"({"id":"e1","n":1)");
  EXPECT_FALSE(call(t.app, "get_state").ok);
  rewrite(R"({"id":"e1","n":1})");
  EXPECT_TRUE(call(t.app, "get_state").ok);
  sqlite3_close(db);
  // A collection found wholly canonical is checked again after any writer
  // touched it, the sqlite3 command too: a damaged row fails the load rather
  // than going into the answer.
  ASSERT_TRUE(call(t.app, "get_state").ok);
  // The single-quoted path and double-quoted statement run in a separate process, leaving the row
  // as an unterminated object.
  std::string shell =
      "sqlite3 '" + t.db_path().string() + R"(' "UPDATE docs SET json = '{\"id\":\"e1\",'")";
  ASSERT_EQ(std::system(shell.c_str()), 0) << shell;
  EXPECT_FALSE(call(t.app, "get_state").ok);
}

// running lists only ids found both among the agents and in running_runs. ghost has a run but no
// agent, and the id holding a line feed comes back unchanged. Null run values are enough for the
// listing.
TEST(DocumentCommands, RunningListsAgentsWithALiveRun) {
  TestApp t;
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a1"}}}});
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a2"}}}});
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a\n3"}}}});
  {
    // running_runs is edited only while holding runs_mutex.
    std::lock_guard<RankedMutex> guard(t.app.supervisor->runs_mutex);
    t.app.supervisor->running_runs["a2"] = nullptr;
    t.app.supervisor->running_runs["a\n3"] = nullptr;
    t.app.supervisor->running_runs["ghost"] = nullptr;
  }
  EXPECT_EQ(call(t.app, "get_state").value["running"], json::parse(R"(["a2","a\n3"])"));
}

// The agents' ids are remembered with their collection's mark: each reload
// still asks for live runs, and an agent another program added shows at once.
TEST(DocumentCommands, RunningFollowsRunsAndAgentsAcrossReloads) {
  TestApp t;
  // The planted a0 carries sort 0 and is expected ahead of a2 without any app write, so running
  // follows the agents' sort order.
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a1"}, {"sort", 1}}}});
  call(t.app, "put_doc", {{"collection", "agents"}, {"doc", {{"id", "a2"}, {"sort", 2}}}});
  auto set_running = [&](std::initializer_list<const char*> ids) {
    std::lock_guard<RankedMutex> guard(t.app.supervisor->runs_mutex);
    t.app.supervisor->running_runs.clear();
    for (const char* id : ids) t.app.supervisor->running_runs[id] = nullptr;
  };
  auto running = [&] { return call(t.app, "get_state").value["running"]; };
  EXPECT_EQ(running(), json::array());
  set_running({"a2"});
  EXPECT_EQ(running(), json({"a2"}));
  // A second load with nothing changed gives the same answer.
  EXPECT_EQ(running(), json({"a2"}));
  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
                         "('agents', 'a0', '{\"id\":\"a0\",\"sort\":0}', 0, '2026-01-01')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  set_running({"a2", "a0"});
  EXPECT_EQ(running(), json({"a0", "a2"}));
  set_running({"a1"});
  EXPECT_EQ(running(), json({"a1"}));
  // Deleting a1 removes it from running although its entry is still in running_runs.
  call(t.app, "delete_doc", {{"collection", "agents"}, {"id", "a1"}});
  EXPECT_EQ(running(), json::array());
}

}  // namespace
}  // namespace zarn
