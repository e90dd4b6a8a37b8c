// Files of each older stored shape, opened by the real headless host.
#include <gtest/gtest.h>

#include "store/schema_migrations.h"
#include "support/raw_sqlite.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::run_shell;
using testing::TempDir;

// The first shape's tables, as the first builds made them.
constexpr const char* kFirstSchema =
    "CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
    " sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, id));"
    "CREATE INDEX idx_docs_sort ON docs (collection, sort);"
    "CREATE TABLE settings (key TEXT PRIMARY KEY, json TEXT NOT NULL, updated_at TEXT NOT NULL);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// A workspace file written directly, as an older build left it.
class StoredFile : public testing::RawSqlite {
 public:
  using RawSqlite::RawSqlite;
  void setting(const std::string& key, const json& value) {
    EXPECT_EQ(exec_with("INSERT OR REPLACE INTO settings VALUES (?1, ?2, 't')", key, value.dump()),
              SQLITE_DONE);
  }
  void event(const json& doc) {
    EXPECT_EQ(exec_with("INSERT INTO docs VALUES ('events', ?1, ?2, 0, 't')",
                        doc["id"].get<std::string>(), doc.dump()),
              SQLITE_DONE);
  }
};

struct Opened {
  int status = 0;
  std::string err;
};

// One start of the headless host on the folder, with no calls: start-up alone.
Opened open_with_host(const std::filesystem::path& home) {
  Opened out;
  out.err = run_shell("ZDX_HOME=" + home.string() + " " + std::string(ZARN_HEADLESS_BIN) +
                          " </dev/null 2>&1 >/dev/null",
                      &out.status);
  return out;
}

// The tool server's mirror key of each "{co}|{externalId}", so a step that
// stored another key would leave the answer where no reader finds it.
json tool_server_keys(const std::vector<std::string>& meetings) {
  std::string list = json(meetings).dump();
  std::string out = run_shell("node --input-type=module -e \"import { mirrorKey } from '" +
                              std::string(ZARN_SOURCE_DIR) +
                              "/mcp/src/hash.mjs'; const l = JSON.parse(process.argv[1]); "
                              "console.log(JSON.stringify(Object.fromEntries(l.map((m) => [m, "
                              "mirrorKey(...m.split('|'))]))));\" '" +
                              list + "'");
  return json::parse(out);
}

json event_of(const std::string& id, const std::string& co, const std::string& external,
              json extra = json::object()) {
  json doc = {{"id", id}, {"co", co}, {"externalId", external}, {"calendarId", "cal"}};
  doc.update(extra);
  return doc;
}

std::string meta_version(StoredFile& file) {
  return file.text("SELECT value FROM meta WHERE key = 'schema_version'");
}

TEST(SchemaMigrations, AFreshFileIsOfThisBuildsVersion) {
  TempDir home;
  ASSERT_EQ(open_with_host(home.path()).status, 0);
  StoredFile file(home.path() / "zdx.sqlite3");
  EXPECT_EQ(meta_version(file), std::to_string(kSchemaVersion));
}

// Version 1 stored answers without their meeting: each gets the one meeting
// that holds its key, or "|" when none does, and answers with an owner stay.
TEST(SchemaMigrations, AnswersOfTheFirstShapeNameTheirMeeting) {
  struct Case {
    const char* meeting;   // "{co}|{externalId}" the answer's key is made from
    json events;           // what the workspace holds under that key
    json stored_owner;     // the owner stored before, or null
    const char* expected;  // the owner after the open
  };
  const std::vector<Case> cases = {
      {"a|one", json::array({event_of("e1", "a", "one")}), nullptr, "a|one"},
      {"a|two",
       json::array(
           {event_of("e2", "a", "two"), event_of("e2b", "a", "two", {{"calendarId", "c2"}})}),
       nullptr, "a|two"},  // one meeting on two calendars is one holder
      {"a|gone", json::array(), nullptr, "|"},
      {"a|copied", json::array({event_of("e3", "a", "copied", {{"tag", "zdx:k"}})}), nullptr, "|"},
      {"a|focus", json::array({event_of("e4", "a", "focus", {{"tag", "zdx:focus:p1"}})}), nullptr,
       "a|focus"},
      {"a|busy", json::array({event_of("e5", "a", "busy", {{"kind", "busy"}})}), nullptr, "|"},
      {"b|\xF0\x9F\x93\x85 plan", json::array({event_of("e6", "b", "\xF0\x9F\x93\x85 plan")}),
       nullptr, "b|\xF0\x9F\x93\x85 plan"},  // a code point beyond the first plane: two code units
      {"a|owned", json::array({event_of("e7", "a", "owned")}), "b|other", "b|other"},
  };
  std::vector<std::string> meetings;
  for (const auto& c : cases) meetings.push_back(c.meeting);
  json keys = tool_server_keys(meetings);

  TempDir home;
  {
    StoredFile file(home.path() / "zdx.sqlite3");
    ASSERT_EQ(file.exec(kFirstSchema), SQLITE_OK);
    ASSERT_EQ(file.exec("INSERT INTO meta VALUES ('schema_version', '1')"), SQLITE_OK);
    json decisions = json::object(), owners = json::object();
    for (const auto& c : cases) {
      decisions[keys[c.meeting].get<std::string>()] = "skip";
      if (!c.stored_owner.is_null()) owners[keys[c.meeting].get<std::string>()] = c.stored_owner;
      for (const auto& e : c.events) file.event(e);
    }
    ASSERT_EQ(file.exec("INSERT INTO docs VALUES ('events', 'torn', '{\"id\":', 0, 't')"),
              SQLITE_OK);
    file.setting("mirror_decisions", decisions);
    file.setting("mirror_decision_events", owners);
  }
  ASSERT_EQ(open_with_host(home.path()).status, 0);

  StoredFile file(home.path() / "zdx.sqlite3");
  EXPECT_EQ(meta_version(file), "2");
  json owners =
      json::parse(file.text("SELECT json FROM settings WHERE key = 'mirror_decision_events'"));
  EXPECT_EQ(owners.size(), cases.size());
  for (const auto& c : cases)
    EXPECT_EQ(owners[keys[c.meeting].get<std::string>()], c.expected) << c.meeting;

  // The step ran once: an answer stored without its meeting from now on is left to the readers.
  file.setting("mirror_decisions", {{"later", "keep"}});
  ASSERT_EQ(open_with_host(home.path()).status, 0);
  EXPECT_EQ(
      json::parse(file.text("SELECT json FROM settings WHERE key = 'mirror_decision_events'")),
      owners);
}

TEST(SchemaMigrations, FirstShapeWithoutAnswersOnlyGetsItsVersion) {
  TempDir home;
  {
    StoredFile file(home.path() / "zdx.sqlite3");
    ASSERT_EQ(file.exec(kFirstSchema), SQLITE_OK);
    ASSERT_EQ(file.exec("INSERT INTO meta VALUES ('schema_version', '1')"), SQLITE_OK);
    file.setting("mirror_decision_events", "not an object");
  }
  ASSERT_EQ(open_with_host(home.path()).status, 0);
  StoredFile file(home.path() / "zdx.sqlite3");
  EXPECT_EQ(meta_version(file), "2");
  EXPECT_EQ(file.text("SELECT json FROM settings WHERE key = 'mirror_decision_events'"),
            "\"not an object\"");
}

// A newer build's file opens, keeps its number and its shapes, and the user is told.
TEST(SchemaMigrations, ANewerFileOpensUnchangedAndSaysSo) {
  TempDir home;
  const std::string newer = std::to_string(kSchemaVersion + 5);
  {
    StoredFile file(home.path() / "zdx.sqlite3");
    ASSERT_EQ(file.exec(kFirstSchema), SQLITE_OK);
    ASSERT_EQ(file.exec("INSERT INTO meta VALUES ('schema_version', '" + newer + "')"), SQLITE_OK);
    file.setting("mirror_decisions", {{"k", "skip"}});
  }
  Opened opened = open_with_host(home.path());
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.err.find(
                "zarn: The workspace was last changed by a newer Zarn (its data is of version " +
                newer + ", this Zarn knows up to " + std::to_string(kSchemaVersion) + ")"),
            std::string::npos)
      << opened.err;
  StoredFile file(home.path() / "zdx.sqlite3");
  EXPECT_EQ(meta_version(file), newer);
  EXPECT_EQ(file.text("SELECT count(*) FROM settings WHERE key = 'mirror_decision_events'"), "0");
}

}  // namespace
}  // namespace zarn
