#include <gtest/gtest.h>
#include <sqlite3.h>

#include "agents/run_repair.h"
#include "support/time_text.h"
#include "records/workspace_fixture.h"

namespace zarn {
namespace {

using testing::TempDir;

json doc_in(const json& state, const std::string& collection, const std::string& id) {
  for (const auto& doc : state[collection])
    if (doc.is_object() && doc.value("id", json()) == id) return doc;
  ADD_FAILURE() << "no " << collection << "/" << id;
  return nullptr;
}

std::string written_at(WorkspaceStore& store, const char* collection, const char* id) {
  return store.locked([&](Connection& c) {
    auto q = c.prepare("SELECT updated_at FROM docs WHERE collection = ?1 AND id = ?2");
    q.bind_text(1, collection);
    q.bind_text(2, id);
    EXPECT_TRUE(q.step());
    return std::string(q.column_text(0));
  });
}

// The database an earlier process left when it ended in the middle of its work.
void write_crashed_workspace(const std::filesystem::path& home) {
  auto store = WorkspaceStore::open(home / "zdx.sqlite3");
  testing::RecordingSink sink;
  InlineExecutor inline_executor;
  AppState app{store, std::make_shared<AgentSupervisor>(sink, store),
               Host{&sink, &inline_executor, &inline_executor, &inline_executor}};
  testing::import_fixture(app, "crashed_workspace.json");
  // Another program's row: an agent document without an id of its own.
  store->locked([](Connection& c) {
    c.exec(
        "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES ('agents', "
        "'ghost-row', '{\"busy\":true,\"name\":\"Ghost\"}', 9, '2026-03-01T00:00:00+00:00')");
  });
}

TEST(StartUp, RepairsWhatACrashedProcessLeftBeforeTheFirstCommand) {
  TempDir home;
  write_crashed_workspace(home.path());
  std::string clean_before, ok_run_before;
  {
    auto store = WorkspaceStore::open(home.path() / "zdx.sqlite3");
    clean_before = written_at(*store, "roadmaps", "rm-clean");
    ok_run_before = written_at(*store, "runs", "run-f8091a2b-3");
  }

  auto lines = testing::run_headless(home.path(), {{{"id", 1}, {"cmd", "get_state"}}});
  // One answer and no change event: the repairs are silent.
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0]["id"], 1);
  ASSERT_TRUE(lines[0]["ok"].get<bool>()) << lines[0];
  const json& state = lines[0]["value"];

  // Runs left "running" are closed, except one that starts in the future.
  for (const char* id : {"run-0a1b2c3d-4", "run-5e6f7a8b-9", "run-c0d1e2f3-a"}) {
    json run = doc_in(state, "runs", id);
    EXPECT_EQ(run["status"], "error") << id;
    EXPECT_EQ(run["summary"], kInterruptedRunSummary) << id;
    EXPECT_TRUE(testing::is_native_time(run.value("endedAt", ""))) << run;
  }
  EXPECT_EQ(doc_in(state, "runs", "run-b4c5d6e7-f")["status"], "running");
  EXPECT_EQ(doc_in(state, "runs", "run-f8091a2b-3")["summary"], "Brief written.");

  // Agents: interrupted ones carry the reason; every exact `busy: true` is cleared.
  for (const char* id : {"cal-acme", "plan"}) {
    json agent = doc_in(state, "agents", id);
    EXPECT_EQ(agent["busy"], false) << id;
    EXPECT_EQ(agent["lastError"], kInterruptedAgentError) << id;
  }
  for (const char* id : {"today", "roadmap", "commit"}) {
    json agent = doc_in(state, "agents", id);
    EXPECT_EQ(agent["busy"], false) << id;
    EXPECT_FALSE(agent.contains("lastError")) << id;
  }
  EXPECT_EQ(doc_in(state, "agents", "notes")["busy"], "true");
  bool ghost_seen = false;
  for (const auto& agent : state["agents"])
    if (agent.value("name", "") == "Ghost") {
      ghost_seen = true;
      EXPECT_EQ(agent["busy"], true);
      EXPECT_FALSE(agent.contains("id"));
    }
  EXPECT_TRUE(ghost_seen);
  EXPECT_EQ(state["agents"].size(), 7u);  // no agent made for a run without one

  EXPECT_EQ(state["settings"]["quenby"], json::parse(R"({"typing":false})"));
  EXPECT_EQ(state["settings"]["profile"]["name"], "Sam");

  EXPECT_EQ(doc_in(state, "roadmaps", "rm-dup")["tasks"], json::parse(R"([
      {"id":"T-01","title":"First","replaces":null},
      {"id":"T-06","title":"Copy","replaces":null},
      {"id":"T-07","title":"No id"},
      {"id":"T-05","title":"Fifth"}])"));
  EXPECT_EQ(doc_in(state, "roadmaps", "rm-odd")["tasks"],
            json::parse(R"([{"id":"T-03","title":"Third","replaces":null},{"id":"T-04"},7])"));
  EXPECT_EQ(doc_in(state, "roadmaps", "rm-notasks")["tasks"], "none");

  auto store = WorkspaceStore::open(home.path() / "zdx.sqlite3");
  EXPECT_EQ(written_at(*store, "roadmaps", "rm-clean"), clean_before);
  EXPECT_EQ(written_at(*store, "runs", "run-f8091a2b-3"), ok_run_before);
}

TEST(StartUp, FreshDatabaseGetsTheTypingIndicator) {
  TempDir home;
  auto lines = testing::run_headless(home.path(), {{{"id", 1}, {"cmd", "get_state"}}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["value"]["settings"], json::parse(R"({"quenby":{"typing":false}})"));
}

timespec shifted_now(long long ms) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  long long ns = ts.tv_nsec + (ms % 1000) * 1000000LL;
  ts.tv_sec += ms / 1000 + (ns >= 1000000000LL ? 1 : ns < 0 ? -1 : 0);
  ts.tv_nsec = static_cast<long>((ns % 1000000000LL + 1000000000LL) % 1000000000LL);
  return ts;
}

// Runs in several zones: start times with any offset count the same.
TEST(InterruptedRunsTime, AgeLimitAndLiveRuns) {
  testing::TestApp t;
  WorkspaceStore& store = *t.app.store;
  auto run = [&](const char* id, const char* agent, json started) {
    json doc = {{"id", id}, {"agentId", agent}, {"status", "running"}};
    if (!started.is_null()) doc["startedAt"] = started;
    put_doc_row(store, "runs", doc);
  };
  run("run-old", "a-old", local_time_text(shifted_now(-3600 * 1000LL)));
  run("run-now", "a-gone", local_time_text(shifted_now(0)));
  run("run-live", "a-live", "2026-01-01T00:00:00Z");
  run("run-soon", "a-soon", local_time_text(shifted_now(500)));
  run("run-later", "a-later", local_time_text(shifted_now(3600 * 1000LL)));
  put_doc_row(store, "runs", {{"id", "run-done"}, {"agentId", "a-old"}, {"status", "ok"}});
  for (const char* agent : {"a-old", "a-live", "a-soon"})
    put_doc_row(store, "agents", {{"id", agent}, {"busy", true}});
  t.app.supervisor->running_runs["a-live"] = nullptr;  // a live run of this process

  // The scheduler's minute: only the hour-old run.
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 60), 1);
  EXPECT_EQ((*get_doc(store, "runs", "run-old"))["status"], "error");
  EXPECT_EQ((*get_doc(store, "runs", "run-now"))["status"], "running");
  EXPECT_EQ((*get_doc(store, "agents", "a-old"))["lastError"], kInterruptedAgentError);
  EXPECT_EQ((*get_doc(store, "agents", "a-old"))["busy"], false);

  // At start: everything not live and not a whole second or more ahead.
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 0), 2);
  EXPECT_EQ((*get_doc(store, "runs", "run-now"))["status"], "error");
  EXPECT_EQ((*get_doc(store, "runs", "run-soon"))["status"], "error");
  EXPECT_EQ((*get_doc(store, "runs", "run-live"))["status"], "running");
  EXPECT_EQ((*get_doc(store, "runs", "run-later"))["status"], "running");
  EXPECT_EQ((*get_doc(store, "runs", "run-done"))["status"], "ok");
  EXPECT_EQ((*get_doc(store, "agents", "a-live"))["busy"], true);
  EXPECT_FALSE(get_doc(store, "agents", "a-gone"));  // never created
  EXPECT_EQ(t.events.count(), 0);
}

// The repair reads only runs whose text can say "running"; one written with an
// escape still counts, and a damaged run does not keep the others from repair.
TEST(InterruptedRuns, FoundThroughEscapesAndPastDamagedRows) {
  testing::TestApp t;
  WorkspaceStore& store = *t.app.store;
  put_doc_row(store, "runs", {{"id", "run-done"}, {"agentId", "a1"}, {"status", "ok"}});
  put_doc_row(store, "runs", {{"id", "run-plain"}, {"agentId", "a1"}, {"status", "running"}});
  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  sqlite3_exec(
      db,
      "INSERT INTO docs VALUES ('runs','run-escaped','{\"agentId\":\"a2\",\"id\":\"run-escaped\","
      "\"status\":\"\\u0072unning\"}',0,'2020-01-01T00:00:00+00:00');"
      "INSERT INTO docs VALUES "
      "('runs','run-bad','{\"status\":\"running',0,'2020-01-01T00:00:00+00:00');",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 0), 2);
  EXPECT_EQ((*get_doc(store, "runs", "run-plain"))["status"], "error");
  EXPECT_EQ((*get_doc(store, "runs", "run-escaped"))["status"], "error");
  EXPECT_EQ((*get_doc(store, "runs", "run-done"))["status"], "ok");
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 0), 0);
}

// The scheduler's checks remember what they saw: a run another process writes as
// running is still found, and so is one that was too young at the last check.
TEST(InterruptedRuns, RememberedChecksStillFindWhatChanged) {
  testing::TestApp t;
  WorkspaceStore& store = *t.app.store;
  put_doc_row(store, "runs", {{"id", "run-done"}, {"agentId", "a1"}, {"status", "ok"}});
  RunsSeen seen;
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 60, &seen), 0);
  EXPECT_FALSE(seen.any_running);
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 60, &seen), 0);

  sqlite3* db = nullptr;
  sqlite3_open(t.db_path().c_str(), &db);
  sqlite3_exec(
      db,
      "INSERT INTO docs VALUES ('runs','run-outside','{\"agentId\":\"a2\",\"id\":\"run-outside\","
      "\"status\":\"running\"}',0,'2020-01-01T00:00:00+00:00');",
      nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 60, &seen), 1);
  EXPECT_EQ((*get_doc(store, "runs", "run-outside"))["status"], "error");

  put_doc_row(store, "runs",
              {{"id", "run-young"},
               {"agentId", "a3"},
               {"status", "running"},
               {"startedAt", local_time_text(shifted_now(0))}});
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 3600, &seen), 0);
  EXPECT_TRUE(seen.any_running);
  // Nothing written since: the run is old enough for a smaller age, and still found.
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 0, &seen), 1);
  EXPECT_EQ((*get_doc(store, "runs", "run-young"))["status"], "error");
  EXPECT_EQ(reconcile_interrupted_runs(*t.app.supervisor, 0, &seen), 0);
  EXPECT_FALSE(seen.any_running);
}

}  // namespace
}  // namespace zarn
