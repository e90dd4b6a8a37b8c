// What the headless host refuses before building anything: calls nested too
// deeply, lines too long to be a call, and stored rows too deep to read.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "commands/dispatcher.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::run_shell;
using testing::TempDir;

// Keeps answers only by skipping every line whose text contains the quoted word event, so events
// cannot shift answer positions.
std::vector<json> answers_of(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line.find("\"event\"") == std::string::npos)
      lines.push_back(json::parse(line));
  return lines;
}

// Runs the host over the lines of a file; answers in order, and its exit status.
std::vector<json> run_host(const TempDir& d, const std::string& calls, int* status = nullptr) {
  // The calls are written in binary mode so their bytes reach the host unchanged. Stderr is
  // discarded, and the store lives in the home subfolder.
  std::string file = (d.path() / "calls").string();
  std::ofstream(file, std::ios::binary) << calls;
  return answers_of(run_shell("ZDX_HOME=" + (d.path() / "home").string() + " " +
                                  std::string(ZARN_HEADLESS_BIN) + " < " + file + " 2>/dev/null",
                              status));
}

// Builds `levels` nested empty arrays; for example, nested(3) is [[[]]].
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(HeadlessLimits, DeepCallsAreRefusedAndTheHostGoesOn) {
  TempDir d;
  std::string deep = nested(58000);
  // The first call nests its value 58000 levels deep and the second nests its id that deep, both
  // past the limit. The third call's kJsonMaxDepth - 2 arrays, plus the call object and the args
  // object, reach kJsonMaxDepth levels and are accepted.
  std::string calls =
      "{\"id\":1,\"cmd\":\"set_setting\",\"args\":{\"key\":\"k\",\"value\":" + deep + "}}\n" +
      "{\"id\":" + deep + ",\"cmd\":\"get_state\"}\n" +
      "{\"id\":3,\"cmd\":\"set_setting\",\"args\":{\"key\":\"k\",\"value\":" +
      nested(kJsonMaxDepth - 2) + "}}\n" + "{\"id\":4,\"cmd\":\"get_state\"}\n";
  int status = -1;
  auto answers = run_host(d, calls, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), 4u);
  for (int i : {0, 1}) {
    // A call that is too deep is refused before its id is read, so the id is null even for the
    // first call, whose id is shallow.
    EXPECT_EQ(answers[i]["id"], nullptr);
    EXPECT_EQ(answers[i]["error"], kJsonTooDeepText);
  }
  EXPECT_EQ(answers[2]["ok"], true) << answers[2];
  ASSERT_EQ(answers[3]["ok"], true) << answers[3].dump().substr(0, 200);
  // The setting at the depth limit comes back text for text rather than trimmed.
  EXPECT_EQ(dump(answers[3]["value"]["settings"]["k"]), nested(kJsonMaxDepth - 2));
}

TEST(HeadlessLimits, OverlongLinesAreRefusedWithoutHoldingThem) {
  TempDir d;
  // The largest legal call still fits: a read_document of exactly 40 MiB.
  std::string data;
  // Integer division gives 13,981,013 groups of four base64 characters, which decode to 41,943,039
  // bytes. The padded final group adds one byte, for 41,943,040 bytes, which is 40 MiB.
  for (int i = 0; i < 41943040 / 3; ++i) data += "YWFh";  // "aaa"
  data += "YQ==";                                         // the 41,943,040th "a"
  // The first line's payload alone is kCallLineMax characters, so the whole line is over the
  // limit. The last line has no line feed and must still be answered.
  std::string calls =
      "{\"id\":1,\"cmd\":\"put_doc\",\"args\":{\"collection\":\"c\",\"doc\":{\"id\":\"x\",\"v\":"
      "\"" +
      std::string(kCallLineMax, 'a') + "\"}}}\n" +
      "{\"id\":2,\"cmd\":\"read_document\",\"args\":{\"name\":\"notes.txt\",\"data\":\"" + data +
      "\"}}\n" + "{\"id\":3,\"cmd\":\"" + std::string(200, 'x') + "\"}\n" +
      "{\"id\":4,\"cmd\":\"get_state\"}";  // the last line has no line feed
  auto answers = run_host(d, calls);
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]["id"], nullptr);
  EXPECT_EQ(answers[0]["error"], kCallTooLongText);
  // The read answers from the worker pool, so maybe after the calls behind it.
  std::map<int, json> by_id;
  for (std::size_t i = 1; i < answers.size(); ++i) by_id[answers[i]["id"].get<int>()] = answers[i];
  ASSERT_EQ(by_id.size(), 3u);
  EXPECT_EQ(by_id[2]["ok"], true) << by_id[2]["error"];
  // The 200-character unknown name is quoted in the message only up to kQuotedNameMax characters.
  EXPECT_EQ(by_id[3]["error"], "command " + std::string(kQuotedNameMax, 'x') + " not found");
  ASSERT_EQ(by_id[4]["ok"], true);
  EXPECT_TRUE(by_id[4]["value"]["companies"].empty());
}

TEST(HeadlessLimits, TooDeepStoredRowsFailTheirReadsAndStartUpGoesOn) {
  TempDir d;
  // An empty run starts the host once, which creates the home folder and its store before the rows
  // are inserted.
  run_host(d, "");  // creates the workspace
  std::string deep = nested(58000);
  std::string sql = (d.path() / "rows.sql").string();
  // The rows in agents, runs and roadmaps each carry a field nested 58000 levels deep.
  std::ofstream(sql)
      << "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
      << "('agents','a1','{\"busy\":true,\"id\":\"a1\",\"x\":" << deep << "}',0,'t'),"
      << "('runs','r1','{\"agentId\":\"a1\",\"id\":\"r1\",\"status\":\"running\",\"x\":" << deep
      << "}',0,'t'),"
      << "('roadmaps','rm1','{\"id\":\"rm1\",\"tasks\":[{\"id\":\"T-01\"},{\"id\":\"T-01\"}],\"x\":"
      << deep << "}',0,'t');\n";
  run_shell("sqlite3 " + (d.path() / "home" / "zdx.sqlite3").string() + " < " + sql);
  int status = -1;
  auto answers = run_host(d,
                          "{\"id\":1,\"cmd\":\"get_state\"}\n"
                          "{\"id\":2,\"cmd\":\"patch_doc\",\"args\":{\"collection\":\"agents\","
                          "\"id\":\"a1\",\"patch\":{}}}\n"
                          "{\"id\":3,\"cmd\":\"put_doc\",\"args\":{\"collection\":\"notes\","
                          "\"doc\":{\"id\":\"n1\"}}}\n",
                          &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(answers.size(), 3u);
  // Both get_state and the patch of the deep agent row fail with the depth sentence. A write to
  // another collection still succeeds, and the host exits with status 0.
  EXPECT_EQ(answers[0]["error"], kJsonTooDeepText);
  EXPECT_EQ(answers[1]["error"], kJsonTooDeepText);
  EXPECT_EQ(answers[2]["ok"], true);
}

}  // namespace
}  // namespace zarn
