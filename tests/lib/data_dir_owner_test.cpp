// The workspace's file and folder as the real headless host holds them: one
// process at a time, a journal removed under it, a file found empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "agents/headless_session.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::find_by_id;
using testing::HeadlessSession;
using testing::run_shell;
using testing::TempDir;

struct Workspace {
  TempDir d;
  std::filesystem::path data = d.path() / "data";
  std::vector<std::string> env{"ZDX_HOME=" + data.string(), "HOME=" + d.path().string(),
                               "PATH=/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent"};
  // A start of another host that ends at once, with its standard error.
  std::string second_start(int* status) {
    return run_shell("env -i ZDX_TEST_HOLD_SCHEDULER=1 ZDX_HOME='" + data.string() + "' HOME='" +
                         d.path().string() + "' " + ZARN_HEADLESS_BIN +
                         " </dev/null 2>&1 >/dev/null",
                     status);
  }
};

json note(const std::string& id) {
  return {{"collection", "notes"}, {"doc", {{"id", id}, {"text", id}}}};
}

bool holds_note(HeadlessSession& host, const std::string& id) {
  return !find_by_id(host.state()["notes"], id).is_null();
}

// A second process on the data folder is refused with a sentence and leaves
// the first one's live work alone.
TEST(DataDirOwner, ASecondHostOnTheFolderIsRefused) {
  Workspace w;
  HeadlessSession first(w.env, w.d.path());
  ASSERT_TRUE(first.call("put_doc", note("n1"))["ok"]);
  int status = 0;
  std::string err = w.second_start(&status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(err, "Zarn is already running with the data folder " + w.data.string() +
                     "; only one copy can use it at a time.\n");
  EXPECT_TRUE(holds_note(first, "n1"));
  first.finish();
  w.second_start(&status);  // the lock goes with its process
  EXPECT_EQ(status, 0);
}

// A journal removed while the host runs takes no write answered as saved
// with it, however the host ends; later writes go to a new journal.
TEST(DataDirOwner, WritesSurviveARemovedJournal) {
  for (bool crash : {false, true}) {
    SCOPED_TRACE(crash ? "killed" : "orderly end");
    Workspace w;
    {
      HeadlessSession host(w.env, w.d.path());
      ASSERT_TRUE(host.call("put_doc", note("before"))["ok"]);
      std::filesystem::remove(w.data / "zdx.sqlite3-wal");
      ASSERT_TRUE(host.call("put_doc", note("after"))["ok"]);
      EXPECT_TRUE(std::filesystem::exists(w.data / "zdx.sqlite3-wal")) << "no new journal";
      ASSERT_TRUE(host.call("put_doc", note("later"))["ok"]);
      if (crash) host.kill_host();
    }
    HeadlessSession next(w.env, w.d.path());
    for (const char* id : {"before", "after", "later"}) EXPECT_TRUE(holds_note(next, id)) << id;
  }
}

// A workspace file found empty, or gone while its journal stayed, starts an
// empty workspace, and says so once.
TEST(DataDirOwner, AnEmptyOrMissingWorkspaceFileIsToldOf) {
  const std::vector<std::pair<const char*, const char*>> cases = {{"empty", "zdx.sqlite3"},
                                                                  {"gone", "zdx.sqlite3-wal"}};
  for (const auto& [word, left] : cases) {
    SCOPED_TRACE(word);
    Workspace w;
    std::filesystem::create_directories(w.data);
    std::ofstream(w.data / left).close();
    int status = 0;
    std::string err = w.second_start(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "zarn: The workspace file " + (w.data / "zdx.sqlite3").string() + " was " +
                       word + ", so Zarn started with an empty workspace.\n");
    EXPECT_EQ(w.second_start(&status), "") << "a workspace that holds its tables is not empty";
  }
}

}  // namespace
}  // namespace zarn
