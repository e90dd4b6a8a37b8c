/*
 * Exercises the account commands through TestApp calls, with fake tools from tests/fakes/accounts
 * found first on the search path. check_account runs the provider's status tool in the account's
 * folder, writes status, checkedAt and sometimes email back to the ai_accounts document, and emits
 * one change event; its refusals leave the document, the events and the disk as they were.
 * sign_in_script_text is checked byte for byte for its quoting and provider choices, and
 * sign_in_account refusals are checked to write no script.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "accounts/account_sign_in.h"
#include "agents/agent_command_line.h"
#include "store/records.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::call;
using testing::read_file;

// Folder of the fake tools; the tests make them report what they read from files in the account's
// folder.
std::filesystem::path fakes() {
  return std::filesystem::path(ZARN_SOURCE_DIR) / "tests/fakes/accounts";
}

// Accounts in a real workspace, with the fake tools on the search path.
struct AccountWorld {
  testing::TestApp t;
  AgentToolContext ctx;

  AccountWorld() {
    // The fakes come before the system folders on the search path; the base environment holds
    // "leak" credentials so tests can show the tool never receives them.
    ctx.search_path = fakes().string() + ":/usr/bin:/bin";
    ctx.base_env = {"PATH=/usr/bin:/bin", "HOME=" + t.dir.path().string(), "ANTHROPIC_API_KEY=leak",
                    "CLAUDECODE=1", "OPENAI_API_KEY=leak"};
    ctx.data_dir = t.dir.path();
    ctx.database_path = t.db_path();
    // The lambda returns ctx by value on each call, so later edits to w.ctx, such as narrowing
    // search_path, apply to the next command.
    t.app.supervisor->tool_context = [this] { return ctx; };
  }

  void add(const json& account) { put_doc_row(*t.app.store, kAiAccounts, account); }
  std::filesystem::path dir_of(const std::string& id) { return t.dir.path() / "accounts" / id; }
  // Writes accounts/<id>/<name>, e.g. fake-auth.json, creating the folder first; the fake tools
  // read these files.
  void file(const std::string& id, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(dir_of(id));
    std::ofstream(dir_of(id) / name) << text;
  }
  json account(const std::string& id) {
    // A null json when the document is absent, so comparisons still work.
    return get_doc(*t.app.store, kAiAccounts, id).value_or(json());
  }
};

TEST(AccountCheck, RecordsWhatTheToolReports) {
  struct Case {
    const char* what;
    json account;
    std::vector<std::pair<std::string, std::string>> files;
    json result;
    const char* status;
    // The email expected in the stored document after the check, null when it holds none.
    json email;  // stored afterwards
  } cases[] = {
      {"claude signed in",
       {{"provider", "claude"}, {"email", "old@x.test"}},
       {{"fake-auth.json", R"({"loggedIn":true,"email":"a@x.test","orgName":"Org"})"}},
       {{"loggedIn", true}, {"email", "a@x.test"}, {"detail", "Org"}},
       "connected",
       "a@x.test"},
      {"claude signed out (exit 1)",
       {{"provider", "claude"}, {"email", "keep@x.test"}},
       {},
       {{"loggedIn", false}, {"email", nullptr}, {"detail", nullptr}},
       "pending",
       "keep@x.test"},
      {"claude prints nothing",
       {{"provider", "claude"}, {"status", "connected"}},
       {{"fake-auth.json", ""}},
       {{"loggedIn", false}, {"email", nullptr}, {"detail", nullptr}},
       "pending",
       nullptr},
      {"no provider means claude",
       json::object(),
       {{"fake-auth.json", R"({"loggedIn":true})"}},
       {{"loggedIn", true}, {"email", nullptr}, {"detail", nullptr}},
       "connected",
       nullptr},
      {"codex signed in",
       {{"provider", "codex"}},
       {{"fake-auth.txt", "Logged in using ChatGPT\n"}},
       {{"loggedIn", true}, {"email", nullptr}, {"detail", "Logged in using ChatGPT"}},
       "connected",
       nullptr},
      {"codex on stderr",
       {{"provider", "codex"}},
       {{"fake-auth.txt", "LOGGED IN using an API key\n"}, {"fake-auth.stderr", ""}},
       {{"loggedIn", true}, {"email", nullptr}, {"detail", "LOGGED IN using an API key"}},
       "connected",
       nullptr},
      {"codex failing",
       {{"provider", "codex"}, {"status", "connected"}},
       {{"fake-auth.txt", "Logged in, but the token expired\n"}, {"fake-auth.code", "1"}},
       {{"loggedIn", false}, {"email", nullptr}, {"detail", "Logged in, but the token expired"}},
       "pending",
       nullptr},
      {"codex signed out",
       {{"provider", "codex"}},
       {},
       {{"loggedIn", false}, {"email", nullptr}, {"detail", "Not logged in"}},
       "pending",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh world per case, so no document, file or event leaks between cases.
    AccountWorld w;
    json account = c.account;
    // Every case uses the id "ai-1", which also names the folder its files go into.
    account["id"] = "ai-1";
    w.add(account);
    for (const auto& [name, text] : c.files) w.file("ai-1", name, text);
    auto r = call(w.t.app, "check_account", {{"id", "ai-1"}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, c.result);
    json stored = w.account("ai-1");
    // Status follows loggedIn: "connected" when true, "pending" otherwise, even over a stored
    // "connected".
    EXPECT_EQ(stored["status"], c.status);
    EXPECT_TRUE(stored["checkedAt"].is_string());
    // A signed-in report replaces the stored email, a signed-out one keeps it, and a report
    // without an email never adds one.
    EXPECT_EQ(stored.value("email", json()), c.email);
    // Exactly one change event per successful check.
    EXPECT_EQ(w.t.events.count(), 1);
    // The tool ran in the account's folder without the user's credentials.
    std::string calls = read_file(w.dir_of("ai-1") / "fake-calls.log");
    // For codex the log must show the status call's pid and no OpenAI key; for the other provider
    // it must show an empty credential list.
    if (account.value("provider", "") == "codex") {
      EXPECT_NE(calls.find("status pid="), std::string::npos) << calls;
      EXPECT_EQ(calls.find("openai=set"), std::string::npos) << calls;
    } else {
      EXPECT_NE(calls.find("credentials=[]"), std::string::npos) << calls;
    }
  }
}

// Two refusals: an unknown id, and a tool missing once the fakes leave the search path.
TEST(AccountCheck, FailuresChangeNothing) {
  AccountWorld w;
  w.add({{"id", "ai-1"}, {"provider", "codex"}, {"status", "connected"}});
  auto unknown = call(w.t.app, "check_account", {{"id", "ai-none"}});
  EXPECT_EQ(unknown.error, "unknown account");
  w.ctx.search_path = "/usr/bin:/bin";
  auto missing = call(w.t.app, "check_account", {{"id", "ai-1"}});
  EXPECT_EQ(missing.error,
            "codex is not installed on this computer; install it, then sign in again");
  // The document stays byte for byte as added, with no status change and no checkedAt.
  EXPECT_EQ(w.account("ai-1"),
            json({{"id", "ai-1"}, {"provider", "codex"}, {"status", "connected"}}));
  EXPECT_EQ(w.t.events.count(), 0);
  // A refused check never creates the accounts folder.
  EXPECT_FALSE(std::filesystem::exists(w.t.dir.path() / "accounts"));
}

TEST(AccountSignIn, ScriptTexts) {
  const std::string_view unset[] = {"A_KEY", "B_TOKEN"};
  SignInScript claude{
      json{{"provider", "claude"}, {"label", "Bob's work"}, {"email", "bob@x.test"}},
      "/opt/tools/claude",
      "/usr/bin:/it's here",
      "/data/accounts/ai-1",
      "/data/login/room",
      unset};
  // Each unset name gets its own line before the exports; single quotes inside values become '\''
  // so "/usr/bin:/it's here" is quoted as '/usr/bin:/it'\''s here'.
  EXPECT_EQ(sign_in_script_text(claude),
            "#!/bin/bash\n"
            "clear\n"
            "unset A_KEY\n"
            "unset B_TOKEN\n"
            "export PATH='/usr/bin:/it'\\''s here'\n"
            "export CLAUDE_CONFIG_DIR='/data/accounts/ai-1'\n"
            "cd '/data/login/room'\n"
            "echo 'Zarn · signing in Bob'\\''s work'\n"
            "echo 'This sign-in is scoped to this account only. Your own CLI login is untouched.'\n"
            "echo\n"
            "'/opt/tools/claude' auth login --claudeai --email 'bob@x.test'\n"
            "echo\n"
            "echo 'Done. Go back to Zarn; the account checks itself.'\n");

  json no_email = {{"label", "Plain"}, {"email", ""}};
  // An empty email drops the --email argument entirely, and a missing provider builds the claude
  // script with CLAUDE_CONFIG_DIR.
  SignInScript plain{no_email, "/t/claude", "/p", "/a", "/r", unset};
  std::string text = sign_in_script_text(plain);
  EXPECT_NE(text.find("\n'/t/claude' auth login --claudeai\n"), std::string::npos) << text;
  EXPECT_NE(text.find("export CLAUDE_CONFIG_DIR='/a'\n"), std::string::npos);

  json codex_account = {{"provider", "codex"}, {"label", 7}};
  // The codex script unsets kCodexCredentialVars, exports CODEX_HOME rather than
  // CLAUDE_CONFIG_DIR, and runs plain login.
  SignInScript codex{codex_account, "/t/codex", "/p", "/a", "/r", kCodexCredentialVars};
  text = sign_in_script_text(codex);
  EXPECT_NE(
      text.find(
          "unset OPENAI_API_KEY\nunset OPENAI_BASE_URL\nunset OPENAI_ORG_ID\nunset CODEX_HOME\n"
          "export PATH='/p'\nexport CODEX_HOME='/a'\n"),
      std::string::npos)
      << text;
  // A label that is not text (7 here) falls back to "this account".
  EXPECT_NE(text.find("echo 'Zarn · signing in this account'\n"), std::string::npos);
  EXPECT_NE(text.find("\n'/t/codex' login\n"), std::string::npos);
  EXPECT_EQ(shell_quote(""), "''");
  // Each quote becomes '\'' inside the outer quotes: ' + '\'' + '\'' + ' gives the expected text.
  EXPECT_EQ(shell_quote("''"), "''\\'''\\'''");
}

TEST(AccountSignIn, RefusalsWriteNoScript) {
  AccountWorld w;
  w.add({{"id", "ai-1"}, {"provider", "codex"}, {"label", "Codex"}});
  EXPECT_EQ(call(w.t.app, "sign_in_account", {{"id", "ai-none"}}).error, "unknown account");
  w.ctx.search_path = "/usr/bin:/bin";
  EXPECT_EQ(call(w.t.app, "sign_in_account", {{"id", "ai-1"}}).error,
            "codex is not installed on this computer; install it, then sign in again");
  // The login folder exists after the refusals, yet holds no script for the account.
  EXPECT_TRUE(std::filesystem::is_directory(w.t.dir.path() / "login"));
  EXPECT_FALSE(std::filesystem::exists(w.t.dir.path() / "login" / "ai-1.command"));

  // A document whose stored id is not its row id, or climbs out of the folder.
  w.t.app.store->locked([](Connection& c) {
    // Raw rows bypass the store's writers to plant a document with no id and one whose id climbs
    // out of the folder.
    c.exec(
        "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
        "('ai_accounts', 'no-id', '{\"label\":\"x\"}', 0, 't'), "
        "('ai_accounts', 'climb', '{\"id\":\"../../x\"}', 0, 't')");
  });
  EXPECT_EQ(call(w.t.app, "sign_in_account", {{"id", "no-id"}}).error, "account without id");
  EXPECT_EQ(call(w.t.app, "sign_in_account", {{"id", "climb"}}).error,
            "that id cannot be used as a folder name");
  // None of the refusals emitted an event.
  EXPECT_EQ(w.t.events.count(), 0);
}

}  // namespace
}  // namespace zarn
