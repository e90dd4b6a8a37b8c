/*
 * Drives a real headless host process through whole sign-in flows, with a fake terminal and fake
 * tools first on its PATH and its data folder under the temp dir's home/. A flow adds an account,
 * checks it, asks for a sign-in that the terminal runs in the background, then polls for the file
 * the fake login leaves and checks again. Separate tests cover a PATH with no terminal and a
 * status command that never ends, which must hit the check bound and leave the account pending.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "agents/headless_session.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::HeadlessSession;
using testing::read_file;
using testing::TempDir;

// A headless host whose PATH starts with the fake terminal and tools; no login
// shell is asked, so the login PATH is the process's own.
std::vector<std::string> host_env(const TempDir& d, std::vector<std::string> extra = {}) {
  // PATH must stay the first entry, since a test replaces env[0] to change it.
  std::string fakes = std::string(ZARN_SOURCE_DIR) + "/tests/fakes/accounts";
  std::vector<std::string> env = {"PATH=" + fakes + ":/usr/bin:/bin",
                                  "HOME=" + d.path().string(),
                                  "ZDX_HOME=" + (d.path() / "home").string(),
                                  "FAKE_AGENT_HOME=" + d.path().string(),
                                  "ZDX_TEST_LOGIN_SHELL=/nonexistent",
                                  "ZDX_TEST_TOOL_FOLDERS=",
                                  "ZDX_TEST_HOLD_SCHEDULER=1",
                                  "ANTHROPIC_API_KEY=leak",
                                  "CLAUDE_CODE_OAUTH_TOKEN=leak",
                                  "TZ=UTC"};
  // Extra entries come after the defaults, e.g. "ZDX_TEST_CHECK_MS=2000".
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

TEST(AccountSignInFlow, TerminalSignInThenCheckShowsConnected) {
  TempDir d;
  HeadlessSession host(host_env(d));
  json added = host.call(
      "add_ai_account", {{"provider", "claude"}, {"label", "Bob's work"}, {"email", "bob@x.test"}});
  ASSERT_TRUE(added.value("ok", false)) << added;
  std::string id = added["value"]["id"];
  auto account_dir = d.path() / "home" / "accounts" / id;

  json before = host.call("check_account", {{"id", id}});
  // Before any sign-in the check reports logged out with null email and detail.
  EXPECT_EQ(before["value"], json({{"loggedIn", false}, {"email", nullptr}, {"detail", nullptr}}))
      << before;

  json signed_in = host.call("sign_in_account", {{"id", id}});
  ASSERT_TRUE(signed_in.value("ok", false)) << signed_in;
  // sign_in_account answers null as soon as the terminal is started; the login itself runs later,
  // hence the polling below.
  EXPECT_TRUE(signed_in["value"].is_null());
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(account_dir / "fake-auth.json"); }))
      << read_file(d.path() / "terminal.log");

  // The terminal got the script; the sign-in ran in the shared room, with
  // the account's e-mail and none of the user's credentials.
  auto script = d.path() / "home" / "login" / (id + ".command");
  EXPECT_NE(read_file(d.path() / "terminal.log").find("argv: -e " + script.string()),
            std::string::npos)
      << read_file(d.path() / "terminal.log");
  // The script login/<id>.command must be executable, 0755 exactly.
  EXPECT_EQ(std::filesystem::status(script).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0755));
  std::string calls = read_file(account_dir / "fake-calls.log");
  // The login got the account's email, ran in the shared login/room folder and saw an empty
  // credential list.
  EXPECT_NE(calls.find("login argv=[auth login --claudeai --email bob@x.test] cwd=" +
                       (d.path() / "home" / "login" / "room").string() + " credentials=[]"),
            std::string::npos)
      << calls;

  json after = host.call("check_account", {{"id", id}});
  EXPECT_EQ(after["value"],
            json({{"loggedIn", true}, {"email", "bob@x.test"}, {"detail", "Fake Org"}}));
  json state = host.call("get_state");
  json account = state["value"]["ai_accounts"][0];
  // The check stored status and email in the account document that get_state shows.
  EXPECT_EQ(account["status"], "connected");
  EXPECT_EQ(account["email"], "bob@x.test");
}

TEST(AccountSignInFlow, ACodexSignInThroughTheTerminal) {
  TempDir d;
  // OPENAI_API_KEY is added to the host so the test can show it never reaches the codex login.
  HeadlessSession host(host_env(d, {"OPENAI_API_KEY=leak"}));
  json added = host.call("add_ai_account", {{"provider", "codex"}, {"label", "Codex"}});
  std::string id = added["value"]["id"];
  ASSERT_TRUE(host.call("sign_in_account", {{"id", id}}).value("ok", false));
  auto account_dir = d.path() / "home" / "accounts" / id;
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(account_dir / "fake-auth.txt"); }));
  EXPECT_NE(read_file(account_dir / "fake-calls.log").find("login cwd="), std::string::npos);
  EXPECT_EQ(read_file(account_dir / "fake-calls.log").find("openai=set"), std::string::npos);
  json after = host.call("check_account", {{"id", id}});
  EXPECT_EQ(after["value"]["loggedIn"], true) << after;
  EXPECT_EQ(after["value"]["detail"], "Logged in using ChatGPT");
}

TEST(AccountSignInFlow, NoTerminalOnThePathSaysSoInASentence) {
  TempDir d;
  // Only the tool is on the PATH: no terminal of any kind.
  auto tools = d.path() / "tools";
  std::filesystem::create_directories(tools);
  std::filesystem::create_symlink(std::string(ZARN_SOURCE_DIR) + "/tests/fakes/accounts/claude",
                                  tools / "claude");
  auto env = host_env(d);
  // Only a folder holding a link to the fake tool stays on the PATH, so no terminal program can be
  // found.
  env[0] = "PATH=" + tools.string();
  HeadlessSession host(env);
  std::string id =
      host.call("add_ai_account", {{"provider", "claude"}, {"label", "Bob"}})["value"]["id"];
  json signed_in = host.call("sign_in_account", {{"id", id}});
  EXPECT_EQ(signed_in["error"],
            "no terminal program was found to open the sign-in in; install one, such as xterm")
      << signed_in;
}

TEST(AccountSignInFlow, AStatusCommandThatNeverEndsHitsTheBound) {
  TempDir d;
  // ZDX_TEST_CHECK_MS=2000 is passed to the host so the check hits its bound in this test.
  HeadlessSession host(host_env(d, {"ZDX_TEST_CHECK_MS=2000"}));
  json added = host.call("add_ai_account", {{"provider", "claude"}, {"label", "Stuck"}});
  std::string id = added["value"]["id"];
  // An empty fake-auth.hang file in the account folder keeps the fake status command from ending.
  std::ofstream(d.path() / "home" / "accounts" / id / "fake-auth.hang");
  json checked = host.call("check_account", {{"id", id}});
  EXPECT_EQ(checked["error"], "the account check took too long") << checked;
  // The status command was stopped, not left behind.
  std::string calls = read_file(d.path() / "home" / "accounts" / id / "fake-calls.log");
  std::smatch m;
  // When the status command logged its pid, that process must end; without a logged pid this part
  // is skipped.
  if (std::regex_search(calls, m, std::regex("status pid=([0-9]+)"))) {
    EXPECT_TRUE(eventually([&] { return testing::has_ended(std::stoi(m[1].str())); }));
  }
  json state = host.call("get_state");
  EXPECT_EQ(state["value"]["ai_accounts"][0]["status"], "pending");
  // The timed-out check stored nothing: still pending, with no checkedAt.
  EXPECT_FALSE(state["value"]["ai_accounts"][0].contains("checkedAt"));
}

}  // namespace
}  // namespace zarn
