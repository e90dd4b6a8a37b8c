/*
 * Exercises the scheduler in two ways. The first test calls scheduler_pass directly on a fixture's
 * store with a clock chosen by the test. The others run it end to end through a headless session
 * whose own scheduler runs every 100 ms, while a separate sqlite3 process drops request rows into
 * the session's database file. The retry test checks that a retry that cannot start records its
 * error, clears its retry time and is not attempted on later passes. The request tests poll the
 * session until a run ends and then check that the request rows are gone.
 */
#include <gtest/gtest.h>

#include "agents/headless_session.h"
#include "agents/run_fixture.h"
#include "scheduler/scheduler.h"
#include "store/records.h"
#include "support/time_text.h"

#include <thread>

namespace zarn {
namespace {

using testing::eventually;
using testing::TempDir;

TEST(SchedulerRuns, ARetryThatCannotStartStaysQuietAfterwards) {
  testing::RunFixture f;
  auto& store = *f.t.app.store;
  // The account is stored as pending rather than connected, so the agent's run cannot start; the
  // expected error text quotes this account's label.
  put_doc_row(
      store, kAiAccounts,
      {{"id", "ai-p"}, {"provider", "claude"}, {"label", "Claude · Later"}, {"status", "pending"}});
  // One retry is already counted, and retryAt lies 30 seconds before the clock set below, so the
  // first pass finds the retry due.
  f.add_agent("a", "calendar",
              {{"accountId", "ai-p"}, {"retries", 1}, {"retryAt", "2026-01-01T10:00:00+00:00"}});
  SchedulerHooks hooks = scheduler_hooks(f.t.app.supervisor);
  std::int64_t now = *parse_time_text_ms("2026-01-01T10:00:30+00:00");

  scheduler_pass(store, f.t.events, hooks, now);
  json agent = f.doc(kAgents, "a");
  EXPECT_EQ(agent["lastError"], "Claude · Later is not signed in — sign it in from Setup");
  EXPECT_TRUE(agent["retryAt"].is_null()) << agent;
  EXPECT_EQ(agent["retries"], 1);
  std::string attempt = agent["lastAttemptAt"];

  // Three more passes, at 10, 20 and 30 seconds after the first. With retryAt cleared, none of
  // them may attempt the agent, so the stamp stays and no run row appears.
  for (int pass = 1; pass <= 3; ++pass)
    scheduler_pass(store, f.t.events, hooks, now + pass * 10000);
  EXPECT_EQ(f.doc(kAgents, "a")["lastAttemptAt"], attempt) << "no attempt on later passes";
  EXPECT_TRUE(list_docs(store, kRuns).empty());
}

// A host whose scheduler passes every 100 ms, on a workspace in d/home with
// the agent "notes" and its connected account.
std::unique_ptr<testing::HeadlessSession> scheduling_host(const TempDir& d) {
  std::filesystem::create_directories(d.path() / "home");
  std::string src = ZARN_SOURCE_DIR;
  // The fake tools come first on PATH, and the login shell points at a path that does not exist.
  // ZDX_TEST_SCHEDULER_MS sets the 100 ms period, and TZ=UTC fixes the zone used for time text.
  auto host = std::make_unique<testing::HeadlessSession>(std::vector<std::string>{
      "PATH=" + src + "/tests/fakes/bin:/usr/bin:/bin", "HOME=" + d.path().string(),
      "ZDX_HOME=" + (d.path() / "home").string(), "FAKE_AGENT_HOME=" + d.path().string(),
      "ZDX_MCP_SERVER=" + src + "/tests/fakes/mcp-stub.mjs", "ZDX_TEST_LOGIN_SHELL=/nonexistent",
      "ZDX_TEST_TOOL_FOLDERS=", "ZDX_TEST_HOLD_SCHEDULER=0", "ZDX_TEST_SCHEDULER_MS=100",
      "TZ=UTC"});
  json account = {
      {"id", "ai-1"}, {"provider", "claude"}, {"label", "Claude · Work"}, {"status", "connected"}};
  json agent = {{"id", "notes"},       {"name", "Notes"},     {"base", "notes"},
                {"accountId", "ai-1"}, {"status", "running"}, {"createdAt", local_now_text()}};
  EXPECT_TRUE(
      host->call("put_doc", {{"collection", "ai_accounts"}, {"doc", account}}).value("ok", false));
  EXPECT_TRUE(host->call("put_doc", {{"collection", "agents"}, {"doc", agent}}).value("ok", false));
  return host;
}

// The tool server's way in: rows written by another program, which waits
// while the app holds the write lock.
void insert_docs_with_sqlite3(const TempDir& d, const std::string& values) {
  std::string db = (d.path() / "home" / "zdx.sqlite3").string();
  int status = -1;
  // The .timeout 5000 setting makes sqlite3 wait up to 5 seconds for the app's lock instead of
  // failing at once. The values text is spliced in as written, so callers pass complete row tuples
  // with their own escaping.
  testing::run_shell("sqlite3 -cmd '.timeout 5000' '" + db +
                         "' \"INSERT INTO docs (collection, id, json, sort, updated_at) VALUES " +
                         values + "\"",
                     &status);
  ASSERT_EQ(status, 0);
}

TEST(SchedulerRuns, ARequestFromAnotherProcessStartsARunAndIsRemoved) {
  TempDir d;
  auto host_owner = scheduling_host(d);
  testing::HeadlessSession& host = *host_owner;

  // The JSON quotes are escaped twice: once for the C++ literal and once for the shell's
  // double-quoted argument.
  insert_docs_with_sqlite3(
      d,
      "('requests', 'rq-1', '{\\\"id\\\":\\\"rq-1\\\",\\\"agentId\\\":\\\"notes\\\","
      "\\\"reason\\\":\\\"new notes: Kick-off\\\"}', 0, 't')");
  std::string db = (d.path() / "home" / "zdx.sqlite3").string();

  json run;
  // Polls for up to 60 seconds until the first run has left running status. Any final status ends
  // the wait, so a failed run still reaches the checks below.
  ASSERT_TRUE(eventually(
      [&] {
        json runs = host.call("get_state")["value"]["runs"];
        if (runs.empty() || runs[0].value("status", "") == "running") return false;
        run = runs[0];
        return true;
      },
      std::chrono::seconds(60)))
      << "no finished run";
  EXPECT_EQ(run["agentId"], "notes");
  EXPECT_EQ(run["reason"], "new notes: Kick-off");
  EXPECT_EQ(run["status"], "ok") << run;
  EXPECT_EQ(testing::run_shell("sqlite3 '" + db +
                               "' \"SELECT count(*) FROM docs WHERE collection = 'requests'\""),
            "0\n");
  json notes = host.call("get_state")["value"]["agents"][0];
  EXPECT_TRUE(notes["next"].is_string()) << "the pass wrote its label";
}

// A row whose JSON carries no text `id` is still handled once and removed:
// otherwise every pass would start its agent again.
TEST(SchedulerRuns, ARequestRowWithoutATextIdIsHandledOnce) {
  TempDir d;
  auto host_owner = scheduling_host(d);
  testing::HeadlessSession& host = *host_owner;

  insert_docs_with_sqlite3(
      d,
      "('requests', 'rq-n', '{\\\"id\\\":7,\\\"agentId\\\":\\\"notes\\\"}', 0, 't'),"
      "('requests', 'rq-x', '{\\\"agentId\\\":\\\"notes\\\"}', 1, 't')");
  std::string db = (d.path() / "home" / "zdx.sqlite3").string();
  auto requests_left = [&] {
    return testing::run_shell("sqlite3 -cmd '.timeout 5000' '" + db +
                              "' \"SELECT count(*) FROM docs WHERE collection = 'requests'\"");
  };
  ASSERT_TRUE(eventually([&] { return requests_left() == "0\n"; }, std::chrono::seconds(30)))
      << "the rows stayed";
  ASSERT_TRUE(
      eventually([&] { return testing::run_ended(host.state()); }, std::chrono::seconds(60)));
  // Further passes find nothing to start.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  json state = host.state();
  // Two rows named the agent, yet exactly one run is expected. Its reason is the default because
  // neither row carries one.
  EXPECT_EQ(state["runs"].size(), 1u) << state["runs"];
  EXPECT_EQ(state["runs"][0].value("reason", ""), "requested");
}

}  // namespace
}  // namespace zarn
