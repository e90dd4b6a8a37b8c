// The real headless host keeps answering while it reads a hostile file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "documents/document_test_support.h"
#include "runtime/line_reader.h"
#include "support/child_process.h"
#include "support/json.h"
#include "support/proc_inspect.h"
#include "support/test_support.h"

namespace zarn::testing {
namespace {

TEST(ReadDocumentHost, GetStateIsAnsweredWhileAHostileFileIsRead) {
  TempDir dir;
  auto env = current_environment();
  set_env(env, "ZDX_HOME", (dir.path() / "data").string());
  set_env(env, "HOME", dir.path().string());
  ChildLaunch launch;
  launch.argv = {ZARN_HEADLESS_BIN};
  launch.env = env;
  launch.pipe_stdin = true;
  auto host = ChildProcess::spawn(launch);
  LineReader lines(host->stdout_fd(), host->exit_fd(),
                   [&] { return host->try_wait().has_value(); });

  // Hundreds of MiB of shared texts in a file of a few hundred KiB: seconds of
  // reading before the bound ends it.
  const std::string hostile =
      raw_zip({stored("xl/workbook.xml", "<workbook/>"),
               deflated_bomb("xl/sharedStrings.xml", "<sst>", "<si><t>x</t></si>", 400ull << 20)});
  std::string calls = dump({{"id", 1},
                            {"cmd", "read_document"},
                            {"args", {{"name", "strings.xlsx"}, {"data", base64(hostile)}}}}) +
                      "\n";
  for (int id = 2; id <= 4; ++id)
    calls += dump({{"id", id}, {"cmd", "get_state"}, {"args", json::object()}}) + "\n";
  ASSERT_TRUE(host->write_stdin(calls));

  std::vector<int> order;
  std::map<int, json> answers;
  std::string line;
  while (answers.size() < 4 && lines.next(line)) {
    json message = json::parse(line);
    if (!message.contains("id")) continue;
    order.push_back(message["id"].get<int>());
    answers[order.back()] = message;
  }
  ASSERT_EQ(order.size(), 4u);
  // Every get_state came back before the read was done.
  EXPECT_EQ(order.back(), 1) << "the read held the host's thread";
  for (int id = 2; id <= 4; ++id) EXPECT_TRUE(answers[id]["ok"].get<bool>()) << id;
  EXPECT_FALSE(answers[1]["ok"].get<bool>());
  EXPECT_EQ(answers[1]["error"],
            "That spreadsheet could not be opened (it holds more than 16777216 shared texts).");

  host->close_stdin();
  EXPECT_TRUE(host->wait_for(std::chrono::seconds(20)).has_value());
}

}  // namespace
}  // namespace zarn::testing
