/*
 * Checks the add_ai_account and remove_ai_account commands through run_headless. It takes command
 * lines for a given home folder and returns every output line: answers carry the command's id, and
 * change notifications carry an "event" key. The tests cover the checks on provider and label, the
 * accounts/<id> folder made with each new record, the refusal to remove an account that agents
 * still use, removal that deletes the folder but not a symlink's target, and ids that cannot be a
 * single folder name. The last test calls account_dir_path and account_dir_of directly and expects
 * a UserError for bad input.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "accounts/ai_accounts.h"
#include "support/user_error.h"
#include "records/workspace_fixture.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Builds one add_ai_account command line with the given request id.
json add(const json& args, int id) {
  return {{"id", id}, {"cmd", "add_ai_account"}, {"args", args}};
}
// Builds a remove_ai_account command line for the account id.
json remove(const std::string& account, int id) {
  return {{"id", id}, {"cmd", "remove_ai_account"}, {"args", {{"id", account}}}};
}
// Builds a put_doc command line that writes doc into collection.
json put(const char* collection, const json& doc, int id) {
  return {{"id", id}, {"cmd", "put_doc"}, {"args", {{"collection", collection}, {"doc", doc}}}};
}

// Counts event lines, as opposed to answers, so a test can check how many changes were announced.
int event_lines(const std::vector<json>& lines) {
  int n = 0;
  for (const auto& line : lines)
    if (line.contains("event")) ++n;
  return n;
}

// Finds the answer with the given id. When there is none, it records a failure and returns a
// static null json, so the caller can keep indexing without a crash.
const json& answer(const std::vector<json>& lines, int id) {
  for (const auto& line : lines)
    if (line.value("id", json()) == id) return line;
  static const json none;
  ADD_FAILURE() << "no answer " << id;
  return none;
}

TEST(AiAccounts, AddChecksProviderThenLabel) {
  TempDir home;
  const char* provider_text = "only Claude and Codex accounts are supported for now";
  const char* label_text = "give the account a name, like “Claude · Tolvane”";
  // Case 1 fails on the capitalised provider and case 2 on the unknown provider; its blank label
  // is never reached because the provider is checked first. Case 3 fails on its label. Cases 4 to
  // 7 succeed.
  auto lines = testing::run_headless(
      home.path(),
      {add({{"provider", "Claude"}, {"label", "Work"}}, 1),
       add({{"provider", "gemini"}, {"label", "  "}}, 2),
       add({{"provider", "claude"}, {"label", " \t\xE3\x80\x80 "}}, 3),
       add({{"provider", "claude"}, {"label", "  Claude · Work  "}, {"email", "  "}}, 4),
       add({{"provider", "codex"}, {"label", "Codex"}, {"email", " a@b.example "}}, 5),
       add({{"provider", "claude"}, {"label", "Home"}, {"email", nullptr}}, 6),
       add({{"provider", "claude"}, {"label", "Spare"}}, 7),
       {{"id", 8}, {"cmd", "get_state"}}});
  EXPECT_EQ(answer(lines, 1)["error"], provider_text);
  EXPECT_EQ(answer(lines, 2)["error"], provider_text);
  EXPECT_EQ(answer(lines, 3)["error"], label_text);

  // Expected results: case 4's label is trimmed and its blank email becomes null, case 5's email
  // is kept exactly as given, spaces included, and a null or absent email stays null.
  struct Made {
    int id;
    const char* provider;
    const char* label;
    json email;
  } made[] = {{4, "claude", "Claude · Work", nullptr},
              {5, "codex", "Codex", " a@b.example "},
              {6, "claude", "Home", nullptr},
              {7, "claude", "Spare", nullptr}};
  std::set<std::string> ids;
  for (const auto& m : made) {
    const json& line = answer(lines, m.id);
    ASSERT_TRUE(line["ok"].get<bool>()) << line;
    const json& doc = line["value"];
    std::string id = doc["id"].get<std::string>();
    ids.insert(id);
    // The id is "ai-" followed by 8 lowercase hex digits.
    EXPECT_TRUE(std::regex_match(id, std::regex("^ai-[0-9a-f]{8}$"))) << id;
    EXPECT_EQ(doc["provider"], m.provider);
    EXPECT_EQ(doc["label"], m.label);
    EXPECT_EQ(doc["email"], m.email);
    EXPECT_EQ(doc["status"], "pending");
    EXPECT_TRUE(testing::is_native_time(doc["createdAt"].get<std::string>()));
    EXPECT_TRUE(doc["sort"].is_number_float());
    // Each added account has its own folder under accounts.
    EXPECT_TRUE(fs::is_directory(home.path() / "accounts" / id)) << id;
  }
  // Four successes give four different ids.
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(answer(lines, 8)["value"]["ai_accounts"].size(), 4u);
  // One event for each successful add, and none for the three refusals.
  EXPECT_EQ(event_lines(lines), 4);
}

// A plain file named accounts blocks the folder. The add must fail with the system's error text
// and leave neither a record nor an event.
TEST(AiAccounts, AddWritesNothingWhenTheFolderCannotBeMade) {
  TempDir home;
  std::ofstream(home.path() / "accounts") << "a file where the folder belongs";
  auto lines = testing::run_headless(
      home.path(),
      {add({{"provider", "claude"}, {"label", "Work"}}, 1), {{"id", 2}, {"cmd", "get_state"}}});
  EXPECT_EQ(answer(lines, 1)["error"], "Not a directory");
  EXPECT_EQ(answer(lines, 2)["value"]["ai_accounts"], json::array());
  EXPECT_EQ(event_lines(lines), 0);
}

// cal-acme and custom-x use the account and quenby uses another one. The refusal lists the users
// by name, falling back to the id for custom-x, which has no name.
TEST(AiAccounts, RemoveRefusesWhileAgentsUseIt) {
  TempDir home;
  fs::create_directories(home.path() / "accounts" / "ai-0c1d2e3f");
  auto lines = testing::run_headless(
      home.path(),
      {put("ai_accounts", {{"id", "ai-0c1d2e3f"}, {"provider", "claude"}, {"label", "Work"}}, 1),
       put("agents",
           {{"id", "cal-acme"},
            {"name", "Acme calendar"},
            {"accountId", "ai-0c1d2e3f"},
            {"sort", 1}},
           2),
       put("agents", {{"id", "quenby"}, {"name", "Quenby"}, {"accountId", "ai-other"}, {"sort", 2}},
           3),
       put("agents", {{"id", "custom-x"}, {"accountId", "ai-0c1d2e3f"}, {"sort", 3}}, 4),
       remove("ai-0c1d2e3f", 5),
       {{"id", 6}, {"cmd", "get_state"}}});
  EXPECT_EQ(answer(lines, 5)["error"],
            "still used by Acme calendar, custom-x — move them to another account first");
  // After the refusal, the record and the folder both remain.
  EXPECT_EQ(answer(lines, 6)["value"]["ai_accounts"].size(), 1u);
  EXPECT_TRUE(fs::is_directory(home.path() / "accounts" / "ai-0c1d2e3f"));
  EXPECT_EQ(event_lines(lines), 4);  // the four writes, not the refusal
}

// ai-00000001 has a record and a real folder, ai-00000002 is only a symlink to an outside folder
// with no record, and ai-never has neither.
TEST(AiAccounts, RemoveTakesTheFolderAndNotWhatALinkPointsAt) {
  TempDir home, outside;
  fs::create_directories(home.path() / "accounts" / "ai-00000001" / "config");
  std::ofstream(home.path() / "accounts" / "ai-00000001" / "config" / "auth.json") << "{}";
  std::ofstream(outside.path() / "keep.txt") << "not ours";
  fs::create_directory_symlink(outside.path(), home.path() / "accounts" / "ai-00000002");
  auto lines = testing::run_headless(
      home.path(),
      {put("ai_accounts", {{"id", "ai-00000001"}, {"provider", "claude"}, {"label", "A"}}, 1),
       remove("ai-00000001", 2),
       remove("ai-00000002", 3),
       remove("ai-never", 4),
       {{"id", 5}, {"cmd", "get_state"}}});
  // All three removals report ok, including the ones for an id with no record or no folder.
  for (int id : {2, 3, 4}) EXPECT_TRUE(answer(lines, id)["ok"].get<bool>()) << answer(lines, id);
  EXPECT_FALSE(fs::exists(home.path() / "accounts" / "ai-00000001"));
  // symlink_status checks the link itself rather than its target, so this proves the link was
  // removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.path() / "accounts" / "ai-00000002")));
  // The symlink's target folder and its contents are left alone.
  EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
  EXPECT_EQ(answer(lines, 5)["value"]["ai_accounts"], json::array());
  EXPECT_EQ(event_lines(lines), 4);  // the put and three removals
}

// Ids that are not one plain folder name lose their document but touch no folder.
TEST(AiAccounts, RemoveWithIdsThatLeaveTheAccountsFolder) {
  TempDir root;
  fs::path home = root.path() / "home", outside = root.path() / "outside";
  fs::create_directories(home / "accounts" / "a" / "b");
  fs::create_directories(home / "accounts" / "x");
  fs::create_directories(outside);
  std::ofstream(home / "marker") << "data";
  std::ofstream(home / "accounts" / "a" / "b" / "marker") << "data";
  std::ofstream(outside / "marker") << "data";
  // Empty and dot names, both separators, a three-byte id with an embedded NUL, a relative escape,
  // a path that climbs back out of x, and an absolute path.
  std::vector<std::string> ids = {
      "", ".", "..", "a/b", "a\\b", std::string("..\0", 3), "../outside", "x/..", outside.string()};
  std::vector<json> calls;
  int n = 0;
  // Each id is put and then removed, so the removals get the even request ids.
  for (const auto& id : ids) {
    calls.push_back(put("ai_accounts", {{"id", id}, {"provider", "claude"}, {"label", "x"}}, ++n));
    calls.push_back(remove(id, ++n));
  }
  calls.push_back({{"id", ++n}, {"cmd", "get_state"}});
  auto lines = testing::run_headless(home, calls);
  // Every removal, at the even ids, reports ok.
  for (int i = 2; i < n; i += 2)
    EXPECT_TRUE(answer(lines, i)["ok"].get<bool>()) << answer(lines, i);
  EXPECT_EQ(answer(lines, n)["value"]["ai_accounts"], json::array());
  // Nothing outside a plain account folder was deleted: the database, the home marker, the sibling
  // folders and the outside marker all remain.
  for (const fs::path& kept : {home / "zdx.sqlite3", home / "marker", home / "accounts" / "x",
                               home / "accounts" / "a" / "b" / "marker", outside / "marker"})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

// account_dir_path gives an absolute path ending in accounts/<id>, and every id that is not one
// plain name throws the same UserError.
TEST(AiAccounts, AccountFolderPaths) {
  fs::path dir = account_dir_path("ai-0c1d2e3f");
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_EQ(dir.filename(), "ai-0c1d2e3f");
  EXPECT_EQ(dir.parent_path().filename(), "accounts");
  for (std::string bad : {std::string(""), std::string(".."), std::string("a/b"),
                          std::string("..\0", 3), std::string("/tmp")}) {
    try {
      account_dir_path(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), "that id cannot be used as a folder name");
    }
  }
  // An account document without an id is refused with its own message.
  try {
    account_dir_of(json::object());
    ADD_FAILURE() << "accepted an account without id";
  } catch (const UserError& e) {
    EXPECT_STREQ(e.what(), "account without id");
  }
}

}  // namespace
}  // namespace zarn
