/*
 * Tests the login-shell half of the platform layer: how the shell's marked output, the process
 * PATH, the home folder and the fixed folders are merged into one search path, and how a real bash
 * login shell is run and cut off. It also covers `login_path` giving one text to every thread and
 * to the child environment, `find_tool_in` choosing the first regular file along a path, and
 * `probe_tool_in` turning a tool's standard output into a version. Each test builds its own
 * temporary home or folders, so nothing depends on the developer's real start-up files.
 */
#include "platform/login_shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/child_process.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::write_file;

// Read once, before any test runs. The literal expectations below assume it is /opt/homebrew/bin,
// /usr/local/bin, /usr/bin, /bin in that order.
const std::vector<std::string> kFixed = fixed_tool_folders();

// First case traced: the text between the markers, "/a::/b:/a", gives /a and /b, with the empty
// entry and the repeated /a dropped. Then come /usr/bin and /c from the process, then
// /home/u/.local/bin, then the fixed folders without /usr/bin, which is already present. Without a
// home only ".local/bin" is added, and a home with a trailing slash still gives a single slash. A
// process PATH that is not UTF-8 is dropped whole, /ok included.
TEST(LoginPath, MergeTakesShellThenProcessThenHomeThenFixedWithoutRepeats) {
  struct Case {
    const char* what;
    std::optional<std::string> shell_out, process_path, home;
    std::string expected;
  } cases[] = {
      {"shell and process entries, repeats and empties dropped",
       std::string("__ZDX__/a::/b:/a__ZDX__"), std::string("/usr/bin:/c"), std::string("/home/u"),
       "/a:/b:/usr/bin:/c:/home/u/.local/bin:/opt/homebrew/bin:/usr/local/bin:/bin"},
      {"greetings around the markers are ignored",
       std::string("Welcome!\nlast login: today\n__ZDX__/s1:/s2__ZDX__bye\n"), std::nullopt,
       std::string("/h"), "/s1:/s2:/h/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
      {"only the first pair of markers counts", std::string("__ZDX__/x__ZDX__/y__ZDX__"),
       std::nullopt, std::string("/h"),
       "/x:/h/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
      {"one marker only: the shell gives nothing", std::string("hello __ZDX__/s1:/s2"),
       std::string("/p"), std::string("/h"),
       "/p:/h/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
      {"no shell, no home", std::nullopt, std::string("/p:rel/bin"), std::nullopt,
       "/p:rel/bin:.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
      {"a process PATH that is not UTF-8 is left out", std::string("__ZDX____ZDX__"),
       std::string("/ok:/bad\xff"), std::string("/h"),
       "/h/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
      {"invalid bytes from the shell are replaced, not fatal", std::string("__ZDX__/t\xff__ZDX__"),
       std::nullopt, std::string("/h/"),
       "/t\xEF\xBF\xBD:/h/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"},
  };
  // Each failure is labelled with its case description.
  for (const auto& c : cases)
    EXPECT_EQ(merge_login_path(c.shell_out, c.process_path, c.home, kFixed), c.expected) << c.what;
}

// A temporary home whose start-up file does what the test needs.
std::vector<std::string> env_with_home(const std::filesystem::path& home) {
  // Only the test's own variables are removed, so start-up files named by BASH_ENV or ENV in the
  // test's environment are not picked up.
  auto env = current_environment();
  set_env(env, "HOME", home.string());
  unset_env(env, "BASH_ENV");
  unset_env(env, "ENV");
  return env;
}

// The profile writes to both stdout and stderr and puts a folder whose name has a space at the
// front of PATH. The test checks three things: that folder comes first, none of the greeting leaks
// into the merged text, and a tool in it is found.
TEST(LoginPath, RealBashLoginShellAddsItsFolderAndItsGreetingIsIgnored) {
  TempDir dir;
  auto tools = dir.path() / "my tools";
  std::filesystem::create_directories(tools);
  write_file(tools / "zarn-fake-tool", "#!/bin/sh\n", 0755);
  write_file(dir.path() / ".bash_profile",
             "echo 'Good morning from the profile'\n"
             "echo 'and from stderr' >&2\n"
             "PATH=\"" +
                 tools.string() + ":$PATH\"\nexport PATH\n");

  auto out = run_login_shell("/bin/bash", env_with_home(dir.path()), 10s);
  ASSERT_TRUE(out);
  // With no process PATH, no home and no fixed folders, the merged text is the shell's entries
  // followed by ".local/bin".
  std::string merged = merge_login_path(out, std::nullopt, std::nullopt, {});
  EXPECT_EQ(merged.rfind(tools.string() + ":", 0), 0u) << merged;
  EXPECT_EQ(merged.find("morning"), std::string::npos) << merged;
  EXPECT_EQ(find_tool_in("zarn-fake-tool", merged), (tools / "zarn-fake-tool").string());
}

// The profile records its PID and prints a complete marker pair, then sleeps far beyond the 3 s
// limit. Once the limit is hit the result is empty, so even the markers printed early are
// discarded.
TEST(LoginPath, StartupFileThatNeverEndsIsCutOffAndContributesNothing) {
  TempDir dir;
  auto pid_file = dir.path() / "shell.pid";
  write_file(dir.path() / ".bash_profile", "echo $$ > '" + pid_file.string() +
                                               "'\nprintf '__ZDX__/early__ZDX__'\n/bin/sleep 60\n");
  auto out = run_login_shell("/bin/bash", env_with_home(dir.path()), 3000ms);
  EXPECT_FALSE(out);
  // Only the home-less ".local/bin" is left.
  EXPECT_EQ(merge_login_path(out, std::nullopt, std::nullopt, {}), ".local/bin");

  // The shell and its sleep went with the cut-off.
  std::ifstream in(pid_file);
  pid_t shell_pid = 0;
  in >> shell_pid;
  ASSERT_GT(shell_pid, 0);
  // The shell's process group must end up with no live members, meaning the sleep started from the
  // profile was ended along with the shell.
  EXPECT_TRUE(testing::eventually([&] { return testing::live_in_group(shell_pid) == 0; }));
}

// A shell path that cannot be executed gives an empty result rather than an error.
TEST(LoginPath, AShellThatCannotRunContributesNothing) {
  TempDir dir;
  EXPECT_FALSE(run_login_shell((dir.path() / "no-such-shell").string(), current_environment(), 5s));
}

// Four threads call `login_path` at once and must all get identical text.
TEST(LoginPath, EveryThreadGetsTheSameTextHoldingTheProcessPathAndFixedFolders) {
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = login_path(); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);

  // The colons around both the text and each entry make every lookup match a whole entry, so
  // "/usr" cannot match inside "/usr/bin".
  std::string wrapped = ":" + seen[0] + ":";
  const char* process_path = std::getenv("PATH");
  ASSERT_NE(process_path, nullptr);
  std::string rest = process_path;
  // The `<=` bound visits the empty entry after a trailing colon. Empty entries are skipped, and
  // the loop ends at the last segment.
  for (size_t start = 0; start <= rest.size();) {
    size_t colon = rest.find(':', start);
    std::string entry =
        rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!entry.empty()) {
      EXPECT_NE(wrapped.find(":" + entry + ":"), std::string::npos) << entry;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (const auto& folder : kFixed) EXPECT_NE(wrapped.find(":" + folder + ":"), std::string::npos);
  // "::" would mean an empty entry, and it would also appear if `login_path` returned empty text.
  EXPECT_EQ(wrapped.find("::"), std::string::npos);

  // The child environment must carry exactly one PATH entry, and it must equal `login_path`.
  auto env = login_child_env();
  EXPECT_EQ(std::count(env.begin(), env.end(), "PATH=" + seen[0]), 1);
}

// Each folder holds a different kind of "node": a directory, a link to an executable, a plain file
// without the execute bit, an executable, and a dangling link. There is also an empty folder and
// the link target's folder.
TEST(FindTool, FirstRegularFileAlongThePathLinksFollowedExecuteBitIgnored) {
  TempDir dir;
  auto folder = [&](const std::string& name) {
    auto p = dir.path() / name;
    std::filesystem::create_directories(p);
    return p;
  };
  auto has_dir = folder("has-dir"), has_link = folder("has-link"), has_plain = folder("has-plain"),
       has_exec = folder("has-exec"), has_dangling = folder("has-dangling"),
       empty = folder("empty"), target = folder("target");
  std::filesystem::create_directory(has_dir / "node");
  write_file(target / "real-node", "#!/bin/sh\n", 0755);
  std::filesystem::create_symlink(target / "real-node", has_link / "node");
  write_file(has_plain / "node", "not a program", 0644);
  write_file(has_exec / "node", "#!/bin/sh\n", 0755);
  std::filesystem::create_symlink(target / "nothing-here", has_dangling / "node");

  // Joins the folders with colons and no leading colon.
  auto join = [](std::initializer_list<std::filesystem::path> folders) {
    std::string text;
    for (const auto& f : folders) text += (text.empty() ? "" : ":") + f.string();
    return text;
  };
  struct Case {
    const char* what;
    std::string search_path;
    std::optional<std::filesystem::path> expected;
  } cases[] = {
      {"a directory of that name is passed over", join({has_dir, has_exec}), has_exec / "node"},
      {"a dangling link is passed over", join({has_dangling, empty, has_exec}), has_exec / "node"},
      {"a link to a file counts, as the link's path", join({has_link, has_exec}),
       has_link / "node"},
      {"a file without the execute bit still counts", join({has_plain, has_exec}),
       has_plain / "node"},
      {"nothing of that name gives nothing", join({empty, has_dir}), std::nullopt},
      {"an empty path gives nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto found = find_tool_in("node", c.search_path);
    if (c.expected)
      EXPECT_EQ(found, c.expected->string()) << c.what;
    else
      EXPECT_EQ(found, std::nullopt) << c.what;
  }
  // A name containing slashes is not resolved against the search folders, even though
  // has-dir/../target/real-node exists.
  EXPECT_EQ(find_tool_in("../target/real-node", join({has_dir})), std::nullopt);
}

// The version is the trimmed standard output. The "args" script shows that the probe passes
// `--version` as the first argument and gives the child the search path as PATH. Output on stderr
// alone, or from a file that cannot run, gives an empty version. Output from a failing exit is
// kept. A tool that is cut off at its limit gives an empty version despite having printed.
TEST(ProbeTool, VersionIsTheTrimmedStandardOutputOrEmpty) {
  TempDir dir;
  auto bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  write_file(bin / "newline", "#!/bin/sh\nprintf '  tool 1.2.3\\n\\n'\n", 0755);
  write_file(bin / "args", "#!/bin/sh\necho \"$1 $PATH\"\n", 0755);
  write_file(bin / "stderr-only", "#!/bin/sh\necho 'tool 2.0' >&2\n", 0755);
  write_file(bin / "failing", "#!/bin/sh\necho 'tool 3.0'\nexit 9\n", 0755);
  write_file(bin / "not-executable", "#!/bin/sh\necho 'tool 4.0'\n", 0644);
  write_file(bin / "never-ends", "#!/bin/sh\necho 'tool 5.0'\nexec /bin/sleep 60\n", 0755);
  std::string search_path = bin.string();

  struct Case {
    const char* name;
    std::string version;
    // Generous default, so only "never-ends" is cut off.
    std::chrono::milliseconds limit = 30s;
  } cases[] = {
      {"newline", "tool 1.2.3"}, {"args", "--version " + search_path},
      {"stderr-only", ""},       {"failing", "tool 3.0"},
      {"not-executable", ""},    {"never-ends", "", 1000ms},
  };
  for (const auto& c : cases) {
    json probe = probe_tool_in(c.name, search_path, c.limit);
    EXPECT_EQ(probe, (json{{"path", (bin / c.name).string()}, {"version", c.version}})) << c.name;
  }
  // A tool not found on the path gives null instead of an object.
  EXPECT_EQ(probe_tool_in("missing", search_path, 1500ms), nullptr);
}

}  // namespace
}  // namespace zarn
