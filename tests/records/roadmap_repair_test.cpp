/*
 * Tests the roadmap task-id repair at three levels: next_task_id against a shared JSON case file,
 * normalize_task_ids against an inline table, and normalize_roadmap_task_ids against a real store.
 * The table checks both the count the call returns and the array it edits in place. The store test
 * reads each row's updated_at to tell which roadmaps were rewritten.
 */
#include <gtest/gtest.h>

#include "lib/roadmap_repair.h"
#include "records/workspace_fixture.h"

namespace zarn {
namespace {

TEST(NextTaskId, SharedCaseFile) {
  json cases = testing::read_json_file(testing::source_file("tests/cases/next_task_id.json"));
  // An empty or unreadable case file would otherwise pass with no checks run.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases)
    EXPECT_EQ(next_task_id(c["tasks"]), c["next"].get<std::string>()) << c["name"];
}

TEST(NormalizeTaskIds, Table) {
  struct Case {
    const char* name;
    const char* tasks;
    const char* expected;
    // Only ids assigned are counted; a cleared replaces link adds nothing, so the fourth and fifth
    // rows expect 1.
    int changes;
  } cases[] = {
      {"duplicates and a missing id",
       R"([{"id":"T-01"},{"id":"T-01"},{"title":"none"},{"id":"T-05"}])",
       R"([{"id":"T-01","replaces":null},{"id":"T-06","replaces":null},{"id":"T-07","title":"none"},{"id":"T-05"}])",
       2},
      {"distinct ids stay", R"([{"id":"T-02","replaces":"T-09"},{"id":"x"}])",
       R"([{"id":"T-02","replaces":"T-09"},{"id":"x"}])", 0},
      {"a null entry becomes a task, other entries stay", R"([{"id":"T-03"},null,7,"T-03"])",
       R"([{"id":"T-03","replaces":null},{"id":"T-04"},7,"T-03"])", 1},
      {"an empty id is replaced and links to it cleared",
       R"([{"id":"T-01","replaces":""},{"id":""}])",
       R"([{"id":"T-01","replaces":null},{"id":"T-02"}])", 1},
      {"a renamed duplicate clears the links to its old id",
       R"([{"id":"T-02"},{"id":"T-03","replaces":"T-02"},{"id":"T-02"}])",
       R"([{"id":"T-02"},{"id":"T-03","replaces":null},{"id":"T-04"}])", 1},
      {"an id of another type counts as missing", R"([{"id":4,"replaces":4},{"id":4}])",
       R"([{"id":"T-01","replaces":null},{"id":"T-02"}])", 2},
  };
  for (const auto& c : cases) {
    // Parsed fresh for each case, since normalize_task_ids edits the array in place.
    json tasks = json::parse(c.tasks);
    EXPECT_EQ(normalize_task_ids(tasks), c.changes) << c.name;
    EXPECT_EQ(tasks, json::parse(c.expected)) << c.name;
  }
}

// Only roadmaps that change are written: the others keep their time of last write.
TEST(NormalizeTaskIds, WritesOnlyChangedRoadmaps) {
  testing::TestApp t;
  put_doc_row(*t.app.store, "roadmaps",
              {{"id", "rm-dup"}, {"tasks", json::parse(R"([{"id":"T-01"},{"id":"T-01"}])")}});
  put_doc_row(*t.app.store, "roadmaps",
              {{"id", "rm-clean"}, {"tasks", json::parse(R"([{"id":"T-01"},{"id":"T-02"}])")}});
  // A tasks value that is not an array must be left alone and not rewritten.
  put_doc_row(*t.app.store, "roadmaps", {{"id", "rm-none"}, {"tasks", "not a list"}});
  // Reads the raw column, because the document JSON does not carry the row's write time.
  auto written_at = [&](const char* id) {
    return t.app.store->locked([&](Connection& c) {
      auto q = c.prepare("SELECT updated_at FROM docs WHERE collection = 'roadmaps' AND id = ?1");
      q.bind_text(1, id);
      EXPECT_TRUE(q.step());
      return std::string(q.column_text(0));
    });
  };
  // Taken before the repair so the later reads can tell which rows were rewritten.
  std::string clean_before = written_at("rm-clean"), none_before = written_at("rm-none");
  std::string dup_before = written_at("rm-dup");

  normalize_roadmap_task_ids(*t.app.store);

  EXPECT_EQ(written_at("rm-clean"), clean_before);
  EXPECT_EQ(written_at("rm-none"), none_before);
  EXPECT_NE(written_at("rm-dup"), dup_before);
  // The second T-01 becomes T-02, the next id after the highest present.
  EXPECT_EQ((*get_doc(*t.app.store, "roadmaps", "rm-dup"))["tasks"][1]["id"], "T-02");
  EXPECT_EQ(t.events.count(), 0);
}

}  // namespace
}  // namespace zarn
