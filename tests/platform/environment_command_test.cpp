// The environment report through the headless host, with the login shell and
// the fixed tool folders replaced so that only the test's own folders count.
#include <gtest/gtest.h>
#include <poll.h>

#include <sstream>

#include "support/child_process.h"
#include "support/json.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// A temporary world for one headless run, in which `bin` is the only PATH entry, so a tool counts
// as installed only if the test writes it there. The constructor creates `bin` and `home` but not
// `data`, which is only passed on as ZDX_HOME and expected back as `appDir`.
struct HeadlessWorld {
  TempDir dir;
  std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::path data = dir.path() / "data";
  HeadlessWorld() {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir.path() / "home");
  }
  // Starts from the test's own environment and overrides only the variables that decide the
  // report. The login shell points at a path that does not exist, and the tool-folder list is
  // empty, so neither adds folders to the search.
  std::vector<std::string> env() const {
    auto env = current_environment();
    set_env(env, "ZDX_HOME", data.string());
    set_env(env, "HOME", (dir.path() / "home").string());
    set_env(env, "PATH", bin.string());
    set_env(env, "ZDX_TEST_LOGIN_SHELL", (dir.path() / "no-shell").string());
    set_env(env, "ZDX_TEST_TOOL_FOLDERS", "");
    return env;
  }
};

// Sends the lines, closes input, and answers every reply line in order.
std::vector<json> run_headless(const HeadlessWorld& world, const std::vector<json>& calls) {
  // The replies are matched by `id` afterwards, so the input can be written in one piece before
  // any output is read.
  ChildLaunch launch;
  launch.argv = {ZARN_HEADLESS_BIN};
  launch.env = world.env();
  launch.pipe_stdin = true;
  auto child = ChildProcess::spawn(launch);
  std::string input;
  for (const auto& c : calls) input += dump(c) + "\n";
  EXPECT_TRUE(child->write_stdin(input));
  child->close_stdin();

  std::string out;
  // The loop stops when a read returns zero or less, which happens once the host closes its
  // output, or after 60 s. The 100 ms poll timeout lets the deadline be checked while the host is
  // silent.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  char buf[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{child->stdout_fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::read(child->stdout_fd(), buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  // The host must exit with status 0 within 20 s once its input is closed.
  EXPECT_EQ(child->wait_for(20s), 0);
  std::vector<json> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    json j = json::parse(line);
    // Lines without an `id` are dropped, so the result holds only answers to calls, in the order
    // they arrived.
    if (j.contains("id")) replies.push_back(j);
  }
  return replies;
}

// With an empty `bin`, each of the three tools reports null and `appDir` is exactly the ZDX_HOME
// value.
TEST(EnvironmentCommand, NothingInstalledGivesThreeNullsAndTheDataDirectory) {
  HeadlessWorld world;
  auto replies = run_headless(world, {{{"id", 1}, {"cmd", "environment"}}});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], (json{{"id", 1},
                              {"ok", true},
                              {"value",
                               {{"claude", nullptr},
                                {"codex", nullptr},
                                {"node", nullptr},
                                {"appDir", world.data.string()}}}}));
}

// The fake claude sleeps for a second before printing. The `get_state` call sent after it is
// therefore answered first, which shows that a slow probe does not hold up later calls. The
// missing codex still reports null.
TEST(EnvironmentCommand, ASlowProbeAnswersAfterALaterCall) {
  HeadlessWorld world;
  write_file(world.bin / "claude", "#!/bin/sh\n/bin/sleep 1\necho 'claude 9.9.9 (fake)'\n", 0755);
  write_file(world.bin / "node", "#!/bin/sh\necho v20.0.0\n", 0755);
  auto replies =
      run_headless(world, {{{"id", 1}, {"cmd", "environment"}}, {{"id", 2}, {"cmd", "get_state"}}});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["id"], 2);
  EXPECT_EQ(replies[0]["ok"], true);
  EXPECT_EQ(replies[1]["id"], 1);
  EXPECT_EQ(replies[1]["value"],
            (json{{"claude",
                   {{"path", (world.bin / "claude").string()}, {"version", "claude 9.9.9 (fake)"}}},
                  {"codex", nullptr},
                  {"node", {{"path", (world.bin / "node").string()}, {"version", "v20.0.0"}}},
                  {"appDir", world.data.string()}}));
}

}  // namespace
}  // namespace zarn
