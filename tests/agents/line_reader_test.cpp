#include <gtest/gtest.h>

#include "runtime/line_reader.h"
#include "runtime/run_process.h"
#include "support/proc_inspect.h"

namespace zarn {
namespace {

// The lines a shell script prints, read the way a run reads its tool.
std::vector<std::string> lines_of(const std::string& script,
                                  size_t max_line = LineReader::kMaxLine) {
  ChildLaunch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.env = {"PATH=/usr/bin:/bin"};
  auto child = ChildProcess::spawn(launch);
  LineReader reader(
      child->stdout_fd(), child->exit_fd(), [&] { return child_has_exited(*child); }, max_line);
  std::vector<std::string> lines;
  std::string line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

TEST(LineReader, WholeLinesUntilTheOutputEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(lines_of("printf 'a\\n\\nb\\nlast'"), (V{"a", "", "b", "last"}));
  // Lines longer than the buffer come whole.
  EXPECT_EQ(lines_of("head -c 100000 /dev/zero | tr '\\0' x; printf '\\nz\\n'"),
            (V{std::string(100000, 'x'), "z"}));
  // Invalid UTF-8 and a line past the bound end the output, as a read error does.
  EXPECT_EQ(lines_of("printf 'ok\\n\\377\\nnever\\n'"), (V{"ok"}));
  EXPECT_EQ(lines_of("printf 'short\\n'; head -c 5000 /dev/zero | tr '\\0' y; printf '\\nnever\\n'",
                     4096),
            (V{"short"}));
}

TEST(LineReader, EndsWhenTheChildEndsEvenIfAProcessHoldsThePipe) {
  // Without that, this would wait for the hour-long sleep.
  EXPECT_EQ(lines_of("printf 'x\\n'; sleep 3600 & printf 'y\\n'"),
            (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace zarn
