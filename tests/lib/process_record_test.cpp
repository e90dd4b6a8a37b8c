// The record of started processes in <data dir>/processes, as the next start
// of the real headless host reads it: only the app's own records count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <functional>

#include "agents/headless_session.h"
#include "support/child_process.h"
#include "support/process_tree.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::HeadlessSession;
using testing::TempDir;

// A record in the app's own form, written by a host that is gone.
std::string record_text(const std::string& mark, const std::string& boot, pid_t group,
                        std::uint64_t started, pid_t host, std::uint64_t host_started) {
  return dump({{"mark", mark},
               {"boot", boot},
               {"group", group},
               {"started", started},
               {"host", host},
               {"hostStarted", host_started}});
}

// A pid that named a process of this test which has ended.
pid_t ended_pid() {
  ChildLaunch launch;
  launch.argv = {"/bin/true"};
  launch.pipe_stdout = launch.pipe_stderr = false;
  auto child = ChildProcess::spawn(launch);
  child->wait_for(std::chrono::seconds(10));
  return child->pid();
}

struct Workspace {
  TempDir d;
  std::filesystem::path data = d.path() / "data";
  std::filesystem::path ledger = data / "processes";
  std::vector<std::string> env{"ZDX_HOME=" + data.string(), "HOME=" + d.path().string(),
                               "PATH=/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent"};
  Workspace() { std::filesystem::create_directories(ledger); }
  // A start of the host, answered within a bound that a blocked read would pass.
  bool starts() {
    HeadlessSession host(env, d.path());
    json state = host.call_within(std::chrono::seconds(30), "get_state");
    return state.value("ok", false);
  }
};

// Whatever else is in the folder neither stops a start nor is read whole
// nor is removed.
TEST(ProcessRecord, WhatIsNotARecordIsSkippedAndKept) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& ledger)> prepare;
    const char* kept;
  };
  const std::vector<Case> cases = {
      {"a folder", [](const auto& l) { std::filesystem::create_directory(l / "folder"); },
       "folder"},
      {"a FIFO", [](const auto& l) { ::mkfifo((l / "fifo").c_str(), 0600); }, "fifo"},
      {"a link to /dev/zero",
       [](const auto& l) { std::filesystem::create_symlink("/dev/zero", l / "zero"); }, "zero"},
      {"a 2 GB sparse file",
       [](const auto& l) {
         int fd = ::open((l / "sparse").c_str(), O_CREAT | O_WRONLY, 0600);
         ASSERT_EQ(::ftruncate(fd, 2LL << 30), 0);
         ::close(fd);
       },
       "sparse"},
      {"a text of the user", [](const auto& l) { std::ofstream(l / "notes.txt") << "mine"; },
       "notes.txt"},
      {"a record named for another mark",
       [](const auto& l) {
         std::ofstream(l / "renamed") << record_text("b.7.1.1", "b", 4242, 1, 7, 1);
       },
       "renamed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace w;
    c.prepare(w.ledger);
    EXPECT_TRUE(w.starts());
    EXPECT_NE(std::filesystem::symlink_status(w.ledger / c.kept).type(),
              std::filesystem::file_type::not_found);
  }
}

// A record of an earlier boot is the app's own and is cleared; nothing of a
// folder the record folder links to is touched.
TEST(ProcessRecord, OwnStaleRecordsGoAndALinkedFolderIsNeverFollowed) {
  const std::string mark = "old-boot.4242.99.1";
  const std::string stale = record_text(mark, "old-boot", 4243, 1, 4242, 99);
  {
    Workspace w;
    std::ofstream(w.ledger / mark) << stale;
    EXPECT_TRUE(w.starts());
    EXPECT_FALSE(std::filesystem::exists(w.ledger / mark));
  }
  {
    Workspace w;
    std::filesystem::path elsewhere = w.d.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::ofstream(elsewhere / "report.txt") << "keep me";
    std::ofstream(elsewhere / mark) << stale;
    std::filesystem::remove(w.ledger);
    std::filesystem::create_directory_symlink(elsewhere, w.ledger);
    EXPECT_TRUE(w.starts());
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "report.txt"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere / mark));
  }
}

// A record whose group id now names a stranger (pid reuse, or a crafted
// record) never ends it: the stranger does not carry the record's mark.
TEST(ProcessRecord, AStrangerInARecordedGroupIsNotKilled) {
  Workspace w;
  ChildLaunch launch;
  launch.argv = {"/bin/sleep", "600"};
  launch.pipe_stdout = launch.pipe_stderr = false;
  auto stranger = ChildProcess::spawn(launch);  // leads a group of its own
  auto stat = read_process_stat(stranger->pid());
  ASSERT_TRUE(stat);
  const std::string boot = current_boot_id();
  pid_t host = ended_pid();
  std::string mark = boot + "." + std::to_string(host) + ".5.1";
  std::ofstream(w.ledger / mark) << record_text(mark, boot, stranger->pid(), stat->start_ticks,
                                                host, 5);
  EXPECT_TRUE(w.starts());
  EXPECT_FALSE(stranger->try_wait().has_value()) << "the start killed a process it did not start";
  EXPECT_FALSE(std::filesystem::exists(w.ledger / mark));
}

}  // namespace
}  // namespace zarn
