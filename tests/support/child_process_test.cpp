/*
 * Exercises ChildProcess and the helpers around it: spawning with pipes, closing stdin, waiting
 * with a limit, killing the process group, reaping zombies and adopted orphans, start errors
 * worded as sentences, run_captured and its combined reading of both outputs, exit statuses, and
 * the set_env and unset_env list edits. sh and read_to_end are local helpers. Several tests read
 * /proc through proc_info to see process states and parents. The subreaper tests call
 * become_child_subreaper, which changes how this test process treats orphans for the rest of the
 * run.
 */
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <sstream>

#include "support/proc_inspect.h"
#include "support/test_support.h"
#include "support/user_error.h"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::has_ended;
using testing::TempDir;

// Runs the script with /bin/sh -c and this process's environment; the pipe flags are left at their
// defaults.
ChildLaunch sh(const std::string& script) {
  ChildLaunch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.env = current_environment();
  return launch;
}

// Reads a descriptor to its end, or until the limit.
std::string read_to_end(int fd, std::chrono::milliseconds limit = 20s) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms poll slice means the deadline is checked again even when nothing arrives.
    if (::poll(&p, 1, 50) <= 0) continue;
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A return of 0 (end of file) or an error ends the read.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(ChildProcess, ClosingStdinGivesTheChildEndOfFile) {
  ChildLaunch launch;
  launch.argv = {"/bin/cat"};
  launch.pipe_stdin = true;
  auto child = ChildProcess::spawn(launch);
  ASSERT_TRUE(child->write_stdin("hello\n"));
  child->close_stdin();
  EXPECT_FALSE(child->write_stdin("more"));
  // Only pipe_stdin was set, so this read relies on stdout being piped by default.
  EXPECT_EQ(read_to_end(child->stdout_fd()), "hello\n");
  EXPECT_EQ(child->wait_for(20s), 0);
}

TEST(ChildProcess, ConcurrentChildrenShareNoDescriptors) {
  // The first child waits on its stdin; the second must not hold a copy of it,
  // or closing our end would never reach the first one.
  ChildLaunch reader;
  reader.argv = {"/bin/cat"};
  reader.pipe_stdin = true;
  auto first = ChildProcess::spawn(reader);
  // ls lists the descriptors the second child inherited, and exec then keeps that child alive with
  // whatever it holds.
  auto second = ChildProcess::spawn(sh("ls /proc/self/fd; exec /bin/sleep 60"));

  std::string listing;
  // A zero poll timeout keeps each check from blocking; the listing builds up until the entry "3"
  // has arrived.
  ASSERT_TRUE(eventually([&] {
    char buf[4096];
    pollfd p{second->stdout_fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
      ssize_t n = ::read(second->stdout_fd(), buf, sizeof buf);
      if (n > 0) listing.append(buf, static_cast<size_t>(n));
    }
    return listing.find('\n') != std::string::npos && listing.find("3\n") != std::string::npos;
  }));
  // 0..2 and the folder that ls itself opened.
  std::istringstream words(listing);
  // Splits the listing on whitespace; a set of only 0 to 3 shows that the first child's stdin pipe
  // did not leak into the second child.
  std::set<std::string> fds{std::istream_iterator<std::string>(words), {}};
  EXPECT_EQ(fds, (std::set<std::string>{"0", "1", "2", "3"})) << listing;

  // cat exits with 0 only if no other process still holds the write end that is closed here.
  first->close_stdin();
  EXPECT_EQ(first->wait_for(20s), 0);
}

TEST(ChildProcess, DeadlineKillsTheWholeGroupIncludingAGrandchild) {
  // The shell starts a background sleep, prints its pid and waits for it, so the 3 s limit always
  // runs out, and the whole group, grandchild included, must be killed.
  CapturedRun run = run_captured(sh("/bin/sleep 60 & echo $!; wait"), 3000ms);
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.timed_out);
  // atoi stops at the newline after the echoed pid.
  pid_t grandchild = std::atoi(run.out.c_str());
  ASSERT_GT(grandchild, 0) << run.out;
  EXPECT_TRUE(eventually([&] { return has_ended(grandchild); }));
}

TEST(ChildProcess, DestroyingAChildLeavesNoZombieBehind) {
  pid_t running_pid, exited_pid;
  {
    auto running = ChildProcess::spawn(sh("exec /bin/sleep 60"));
    auto exited = ChildProcess::spawn(sh("exit 0"));
    running_pid = running->pid();
    exited_pid = exited->pid();
    // The one that ended is a zombie until someone reaps it.
    ASSERT_TRUE(eventually([&] {
      auto info = testing::proc_info(exited_pid);
      return info && info->state == 'Z';
    }));
  }
  // Both ChildProcess objects were destroyed at the closing brace above.
  for (pid_t pid : {running_pid, exited_pid}) {
    auto info = testing::proc_info(pid);
    // Gone, or the number already belongs to a process that is not our child.
    EXPECT_TRUE(!info || info->ppid != ::getpid()) << pid;
  }
}

// As the subreaper, this process collects the orphans its children leave once
// they end, and never takes the status of a child it spawned itself.
TEST(ChildProcess, TheReaperCollectsAdoptedOrphansButNoChildOfItsOwn) {
  // From here, orphaned descendants are re-parented to this process instead of to init.
  become_child_subreaper();
  // This child's status 3 must still be there for try_wait after reap_adopted_children runs.
  auto own = ChildProcess::spawn(sh("exit 3"));
  // An orphan in a session of its own: its parent ends at once, it a moment later.
  CapturedRun run =
      run_captured(sh("setsid /bin/sh -c 'sleep 0.2' </dev/null >/dev/null 2>&1 & echo $!"), 10s);
  pid_t orphan = std::atoi(run.out.c_str());
  ASSERT_GT(orphan, 0) << run.out;
  // Ended here means either gone, or a zombie whose parent is this process.
  auto ended_here = [](pid_t pid) {
    auto info = testing::proc_info(pid);
    return !info || (info->state == 'Z' && info->ppid == ::getpid());
  };
  ASSERT_TRUE(eventually([&] { return ended_here(orphan) && ended_here(own->pid()); }));
  reap_adopted_children();
  EXPECT_FALSE(testing::proc_info(orphan).has_value()) << "the orphan stayed a zombie";
  // The reaper left this process's own child alone, so its status is still there to collect.
  EXPECT_EQ(own->try_wait(), 3);
}

// The reaper's own thread collects an orphan once it ends, with no call from here.
TEST(ChildProcess, TheReaperCollectsAnOrphanOnItsOwn) {
  become_child_subreaper();
  CapturedRun run =
      run_captured(sh("setsid /bin/sh -c 'sleep 0.2' </dev/null >/dev/null 2>&1 & echo $!"), 10s);
  pid_t orphan = std::atoi(run.out.c_str());
  ASSERT_GT(orphan, 0) << run.out;
  // Passes once the orphan is gone, or once its pid belongs to a process that is not our child.
  EXPECT_TRUE(eventually([&] {
    auto info = testing::proc_info(orphan);
    return !info || info->ppid != ::getpid();
  })) << "the orphan stayed a zombie";
}

// Each case must fail the same way twice: spawn throws a UserError, and run_captured reports
// started false with the same sentence.
TEST(ChildProcess, StartFailuresAreSentences) {
  TempDir dir;
  auto plain = dir.path() / "not-executable";
  // Mode 0644 gives no execute bit, so the exec fails with permission denied.
  testing::write_file(plain, "#!/bin/sh\necho hi\n", 0644);
  struct Case {
    std::vector<std::string> argv;
    std::filesystem::path cwd;
    std::string expected;
  } cases[] = {
      {{(dir.path() / "missing").string()},
       {},
       "could not start " + (dir.path() / "missing").string() + ": no such file or directory"},
      {{plain.string()}, {}, "could not start " + plain.string() + ": permission denied"},
      {{dir.path().string()}, {}, "could not start " + dir.path().string() + ": permission denied"},
      {{"/bin/true"},
       dir.path() / "gone",
       "could not start /bin/true in the folder " + (dir.path() / "gone").string() +
           ": no such file or directory"},
      {{}, {}, "no program was given to start"},
  };
  for (const auto& c : cases) {
    ChildLaunch launch;
    launch.argv = c.argv;
    launch.cwd = c.cwd;
    try {
      ChildProcess::spawn(launch);
      ADD_FAILURE() << "started: " << c.expected;
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
    CapturedRun run = run_captured(launch, 5s);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.start_error, c.expected);
  }
}

TEST(ChildProcess, ChildGetsExactlyItsArgvEnvironmentFolderAndDefaultSignals) {
  TempDir dir;
  ChildLaunch launch;
  // The words after the script become $0 and $1, and "one two" must stay one argument with its
  // space.
  launch.argv = {"/bin/sh", "-c",
                 "echo \"$0|$1|$A|$B\"; /bin/pwd; /bin/grep SigIgn /proc/self/status", "zero",
                 "one two"};
  // The environment is replaced entirely, not added to this process's.
  launch.env = {"A=1", "B=x y"};
  launch.cwd = dir.path();
  CapturedRun run = run_captured(launch, 20s);
  ASSERT_TRUE(run.started) << run.start_error;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "zero|one two|1|x y");
  std::getline(lines, line);
  // canonical resolves any symlinks in the temp path, because /bin/pwd prints the physical folder.
  EXPECT_EQ(line, std::filesystem::canonical(dir.path()).string());
  std::getline(lines, line);
  // This process ignores SIGPIPE; the program starts with no signal ignored.
  EXPECT_EQ(line, "SigIgn:\t0000000000000000");

  // env prints only the two given entries, showing that nothing else is added.
  launch.argv = {"/usr/bin/env"};
  run = run_captured(launch, 20s);
  EXPECT_EQ(run.out, "A=1\nB=x y\n");
}

TEST(ChildProcess, CapturedRunReadsBothOutputsTogether) {
  // Far more than a pipe holds on each side: reading one stream to its end
  // before the other would stall the child.
  CapturedRun run = run_captured(
      sh("/usr/bin/head -c 1048576 /dev/zero >&2; /usr/bin/head -c 1048576 /dev/zero; exit 3"),
      60s);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out.size(), 1048576u);
  EXPECT_EQ(run.err.size(), 1048576u);
}

TEST(ChildProcess, CapturedRunStopsWhenTheChildEndsThoughABackgroundJobHoldsThePipe) {
  // The background sleep inherits both output pipes and keeps them open for 60 s, so the run must
  // end when the shell exits rather than at end of file.
  CapturedRun run = run_captured(sh("/bin/sleep 60 & echo $!; echo done >&2"), 60s);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "done\n");
  pid_t job = std::atoi(run.out.c_str());
  ASSERT_GT(job, 0);
  ::kill(job, SIGKILL);
}

// A signal death maps to 128 plus its number; for example, kill -TERM gives 128 + 15 = 143.
TEST(ChildProcess, ExitStatusGivesTheCodeOr128PlusTheSignal) {
  struct Case {
    const char* script;
    int status;
  } cases[] = {{"exit 0", 0},
               {"exit 7", 7},
               {"kill -TERM $$", 128 + SIGTERM},
               {"kill -KILL $$", 128 + SIGKILL}};
  for (const auto& c : cases) {
    auto child = ChildProcess::spawn(sh(c.script));
    EXPECT_EQ(child->wait_for(20s), c.status) << c.script;
    // try_wait after wait_for gives the same status again, so the status is kept once it has been
    // collected.
    EXPECT_EQ(child->try_wait(), c.status) << c.script;
  }
  auto sleeper = ChildProcess::spawn(sh("exec /bin/sleep 60"));
  // A child that is still running gives nullopt once the 50 ms pass.
  EXPECT_EQ(sleeper->wait_for(50ms), std::nullopt);
  sleeper->kill_group(SIGTERM);
  EXPECT_EQ(sleeper->wait_for(20s), 128 + SIGTERM);
}

TEST(ChildProcess, WritingToAChildThatStoppedReadingFailsInsteadOfEndingUs) {
  ChildLaunch launch = sh("exit 0");
  launch.pipe_stdin = true;
  auto child = ChildProcess::spawn(launch);
  ASSERT_EQ(child->wait_for(20s), 0);
  // The child has exited, so the 1 MiB write has no reader; it must return false and leave this
  // process running.
  EXPECT_FALSE(child->write_stdin(std::string(1 << 20, 'x')));
}

TEST(ChildProcess, EnvironmentListEdits) {
  // set_env rewrites the first PATH entry and drops the later duplicate; PATHX stays because only
  // an exact key followed by '=' matches.
  std::vector<std::string> env{"PATH=/a", "HOME=/h", "PATHX=1", "PATH=/dup", "EMPTY="};
  set_env(env, "PATH", "/b");
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/b", "HOME=/h", "PATHX=1", "EMPTY="}));
  // A value containing '=' is appended unchanged after the key and one '='.
  set_env(env, "NEW", "v=w");
  EXPECT_EQ(env.back(), "NEW=v=w");
  unset_env(env, "EMPTY");
  // "PAT" is only a prefix of PATH and PATHX, so nothing is removed.
  unset_env(env, "PAT");
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/b", "HOME=/h", "PATHX=1", "NEW=v=w"}));
}

}  // namespace
}  // namespace zarn
