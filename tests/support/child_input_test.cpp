/*
 * Tests ChildInput, which takes over a child's stdin descriptor and feeds it the text given to
 * send, with a stall limit and a callback for when writing fails. Each test spawns a shell through
 * child_reading_into, hands its stdin to ChildInput::open, and checks what the child received,
 * what send returns, how many lines were counted and how often the callback ran. The cases cover a
 * reader that drains everything, one that never reads, one that has already exited, and no
 * descriptor at all.
 */
#include "support/child_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "support/child_process.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// Only stdin is piped; the shell runs the script with this process's environment.
std::unique_ptr<ChildProcess> child_reading_into(const std::string& script) {
  ChildLaunch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.env = current_environment();
  launch.pipe_stdin = true;
  launch.pipe_stdout = false;
  launch.pipe_stderr = false;
  return ChildProcess::spawn(launch);
}

TEST(ChildInput, LinesArriveInOrderAndCloseFlushesThem) {
  testing::TempDir d;
  auto out = d.path() / "got";
  // The single quotes keep the temp path one shell word, so cat copies everything it reads into
  // that file.
  auto child = child_reading_into("cat > '" + out.string() + "'");
  std::atomic<bool> failed{false};
  auto input = ChildInput::open(child->release_stdin(), 5s, [&] { failed = true; });
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    // Each line is its number, 10000 copies of one letter and a newline, about 500 KB over 50
    // lines; for example, i = 27 gives "27", then 10000 'b' (27 % 26 = 1), then "\n".
    std::string line = std::to_string(i) + std::string(10000, 'a' + i % 26) + "\n";
    expected += line;
    ASSERT_TRUE(input->send(line));
  }
  // cat exits only when it sees the end of its input, so the wait below shows that close reached
  // the pipe; the file comparison shows that nothing queued before it was lost.
  input->close();
  EXPECT_FALSE(input->send("late\n")) << "nothing is taken once closed";
  ASSERT_TRUE(child->wait_for(20s).has_value()) << "cat saw the end of its input";
  std::ifstream in(out);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            expected);
  EXPECT_EQ(input->lines_written(), 50u);
  EXPECT_FALSE(failed);
}

// A child that never reads: sending returns at once however much is sent,
// and the writer gives up after the stall limit.
TEST(ChildInput, AChildThatStopsReadingFailsTheInputAndNeverTheCaller) {
  // exec replaces the shell with sleep, which holds the read end of the pipe but never reads from
  // it.
  auto child = child_reading_into("exec sleep 30");
  std::atomic<int> failures{0};
  auto input = ChildInput::open(child->release_stdin(), 300ms, [&] { ++failures; });
  // 4 << 20 is 4194304 bytes, far more than a pipe holds, yet send still reports that it accepted
  // the data.
  EXPECT_TRUE(input->send(std::string(4 << 20, 'x')));
  EXPECT_TRUE(eventually([&] { return failures == 1; }));
  EXPECT_FALSE(input->send("more\n"));
  EXPECT_EQ(input->lines_written(), 0u);
  child->kill_group();
  child->wait_for(5s);
  // Killing the child closes the pipe's far side, and the callback still has not run a second
  // time.
  EXPECT_EQ(failures, 1);
}

TEST(ChildInput, AChildThatEndedFailsTheInput) {
  // The shell exits at once, so by the time ChildInput is opened, nothing reads the pipe.
  auto child = child_reading_into("exit 0");
  child->wait_for(5s);
  std::atomic<int> failures{0};
  auto input = ChildInput::open(child->release_stdin(), 5s, [&] { ++failures; });
  input->send("hello\n");
  EXPECT_TRUE(eventually([&] { return failures == 1; }));
  // A descriptor of -1 with an empty callback still yields an object, and its send refuses.
  EXPECT_FALSE(ChildInput::open(-1, 5s, {})->send("x")) << "no pipe takes nothing";
}

}  // namespace
}  // namespace zarn
