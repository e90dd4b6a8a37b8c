/*
 * Runs the claude and codex tools installed from npm against empty per-account config folders, and
 * checks what check_account reports and writes back to the account rows. The test skips unless two
 * environment variables name the folders holding the tools. It builds a throwaway home under the
 * build tree and points the supervisor's tool context at it. Both accounts come back signed out
 * and are marked pending. Then a settings file with an API key is written into the claude
 * account's folder, and that alone turns the next check into signed in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agents/agent_command_line.h"
#include "store/records.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::call;

// The status of empty account folders, as the real tools from npm report it.
TEST(RealAccountTools, EmptyAccountFoldersAreSignedOut) {
  // Each variable names a folder holding one tool; both folders are put first on the search path
  // below.
  const char* claude_bin = std::getenv("ZARN_AGENT_TOOLS");
  const char* codex_bin = std::getenv("ZARN_CODEX_TOOLS");
  if (claude_bin == nullptr || codex_bin == nullptr)
    GTEST_SKIP() << "runs as the ctest entry accounts.real_tools (label slow)";

  testing::TestApp t;
  // Outside the system's temporary folder, where codex would warn about its home.
  std::filesystem::path home =
      std::filesystem::path(ZARN_BINARY_DIR) / "tests" / "real-account-home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "user");
  AgentToolContext ctx;
  // The tool folders come before the system folders, so the npm-installed claude and codex are the
  // ones found.
  ctx.search_path = std::string(claude_bin) + ":" + codex_bin + ":/usr/bin:/bin";
  // The two key variables hold placeholder values; the signed-out results below depend on those
  // keys not reaching the tools.
  ctx.base_env = {"PATH=/usr/bin:/bin",
                  "HOME=" + (home / "user").string(),
                  "DISABLE_AUTOUPDATER=1",
                  "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1",
                  "ANTHROPIC_API_KEY=must-not-reach",
                  "OPENAI_API_KEY=must-not-reach"};
  ctx.data_dir = home / "data";
  ctx.database_path = t.db_path();
  // The supervisor asks this callback for its context, so every check below uses the throwaway
  // home and this database.
  t.app.supervisor->tool_context = [&] { return ctx; };
  auto& store = *t.app.store;
  put_doc_row(store, kAiAccounts,
              {{"id", "ai-c"},
               {"provider", "claude"},
               {"label", "Claude"},
               {"status", "connected"},
               {"email", "keep@x.test"}});
  put_doc_row(store, kAiAccounts,
              {{"id", "ai-x"}, {"provider", "codex"}, {"label", "Codex"}, {"status", "connected"}});

  auto claude = call(t.app, "check_account", {{"id", "ai-c"}});
  ASSERT_TRUE(claude.ok) << claude.error;
  // The claude check leaves email and detail null; the stored row drops to pending but keeps the
  // email it already had.
  EXPECT_EQ(claude.value, json({{"loggedIn", false}, {"email", nullptr}, {"detail", nullptr}}));
  json stored = *get_doc(store, kAiAccounts, "ai-c");
  EXPECT_EQ(stored["status"], "pending");
  EXPECT_EQ(stored["email"], "keep@x.test");

  auto codex = call(t.app, "check_account", {{"id", "ai-x"}});
  ASSERT_TRUE(codex.ok) << codex.error;
  // codex reports its state as free text, so the test only looks for the phrase inside detail.
  EXPECT_EQ(codex.value["loggedIn"], false);
  EXPECT_NE(codex.value["detail"].get<std::string>().find("Not logged in"), std::string::npos)
      << codex.value;
  EXPECT_EQ((*get_doc(store, kAiAccounts, "ai-x"))["status"], "pending");

  // An API key in the account's own settings counts as signed in for claude.
  std::ofstream(ctx.data_dir / "accounts" / "ai-c" / "settings.json")
      << R"({"env": {"ANTHROPIC_BASE_URL": "http://127.0.0.1:9", "ANTHROPIC_API_KEY": "test"}})";
  // The ofstream above writes nothing unless data/accounts/ai-c already exists, so this step
  // relies on the first check having created that folder.
  auto keyed = call(t.app, "check_account", {{"id", "ai-c"}});
  ASSERT_TRUE(keyed.ok) << keyed.error;
  EXPECT_EQ(keyed.value, json({{"loggedIn", true}, {"email", nullptr}, {"detail", nullptr}}));
  // A signed-in result moves the stored row back to connected.
  EXPECT_EQ((*get_doc(store, kAiAccounts, "ai-c"))["status"], "connected");
  // The removal at the start of the test also clears leftovers from a run that stopped before
  // reaching this line.
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace zarn
