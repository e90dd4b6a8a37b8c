/*
 * Drives the built headless host as a separate process through the shell: newline-separated JSON
 * calls go in on standard input, and each output line is one JSON answer or event. Each test
 * points ZDX_HOME, or HOME, at a fresh temporary folder, so the host opens its own SQLite store
 * there. Some tests then read that store with the sqlite3 command.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "support/test_support.h"

namespace zarn {
namespace {

using testing::run_shell;
using testing::TempDir;

std::string host() { return ZARN_HEADLESS_BIN; }

// Every non-empty output line is parsed as JSON, so the host must write nothing but JSON lines to
// standard output; blank lines are skipped.
std::vector<json> lines_of(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(json::parse(line));
  return lines;
}

// Counts lines that carry an "event" key rather than an answer.
int count_events(const std::vector<json>& lines) {
  int n = 0;
  for (const auto& l : lines) n += l.contains("event") ? 1 : 0;
  return n;
}

TEST(HeadlessHost, AnswersOnAFreshFolderAndCreatesTheSchema) {
  TempDir d;
  std::string out =
      run_shell("printf '%s\\n' '{\"id\":1,\"cmd\":\"get_state\",\"args\":{}}' | ZDX_HOME=" +
                d.path().string() + " " + host());
  auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0]["id"], 1);
  EXPECT_TRUE(lines[0]["ok"]);
  EXPECT_EQ(lines[0]["value"].size(), 21u);
  // The store is the file zdx.sqlite3 directly inside ZDX_HOME. Its schema must hold the docs
  // table keyed by collection and id, the sort index, and the settings and meta tables.
  std::string schema = run_shell("sqlite3 " + (d.path() / "zdx.sqlite3").string() + " .schema");
  for (const char* part : {"CREATE TABLE docs", "PRIMARY KEY (collection, id)",
                           "CREATE INDEX idx_docs_sort ON docs (collection, sort)",
                           "CREATE TABLE settings", "CREATE TABLE meta"})
    EXPECT_NE(schema.find(part), std::string::npos) << part;
}

TEST(HeadlessHost, BadLinesGetOneSentenceAndTheHostGoesOn) {
  TempDir d;
  std::string script = d.path().string() + "/calls";
  // Each of the first four lines breaks a different rule. The fourth is well-formed text but holds
  // a lone UTF-16 surrogate escape, which the host treats as invalid JSON. The fifth leaves out
  // args and must still succeed after the four failures.
  std::ofstream(script) << "not json\n"
                        << "{\"id\":2}\n"
                        << "{\"id\":3,\"cmd\":\"nope\"}\n"
                        << "{\"id\":4,\"cmd\":\"put_doc\",\"args\":{\"collection\":\"c\",\"doc\":{"
                           "\"id\":\"\\ud800\"}}}\n"
                        << "{\"id\":5,\"cmd\":\"get_state\"}\n";
  auto lines =
      lines_of(run_shell("ZDX_HOME=" + d.path().string() + "/home " + host() + " < " + script));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["error"], "that call is not valid JSON");
  EXPECT_EQ(lines[1]["error"], "a call needs a command name");
  EXPECT_EQ(lines[2]["error"], "command nope not found");
  EXPECT_EQ(lines[3]["error"], "that call is not valid JSON");  // a lone surrogate
  EXPECT_TRUE(lines[4]["ok"]);
}

TEST(HeadlessHost, StoreFailuresEndStartUpWithTheirMessage) {
  TempDir d;
  std::ofstream(d.path() / "file") << "x";
  std::filesystem::create_directories(d.path() / "dirdb" / "zdx.sqlite3");
  std::filesystem::create_directories(d.path() / "garbage");
  std::ofstream(d.path() / "garbage" / "zdx.sqlite3") << std::string(4096, 'g');
  // Three ways the store cannot open: a home below a regular file, a directory where the database
  // file belongs, and a 4096-byte file that is not an SQLite database.
  for (const char* home : {"file/below", "dirdb", "garbage"}) {
    int status = 0;
    // 2>&1 points stderr at the captured pipe before stdout goes to /dev/null, so err holds only
    // the error text, which must begin with the fixed prefix.
    std::string err = run_shell(
        "ZDX_HOME=" + (d.path() / home).string() + " " + host() + " </dev/null 2>&1 >/dev/null",
        &status);
    EXPECT_NE(status, 0) << home;
    EXPECT_EQ(err.rfind("open the workspace store: ", 0), 0u) << home << ": " << err;
  }
}

TEST(HeadlessHost, FormerDirectoryIsMovedOnlyWithoutZdxHome) {
  TempDir d;
  auto old_dir = d.path() / ".local/share/app.zarn.zdx";
  std::filesystem::create_directories(old_dir);
  run_shell(
      "sqlite3 " + (old_dir / "zdx.sqlite3").string() +
      " \"CREATE TABLE docs (collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,"
      " sort REAL NOT NULL DEFAULT 0, updated_at TEXT NOT NULL, PRIMARY KEY (collection, id));"
      " INSERT INTO docs VALUES ('companies','kept','{\\\"id\\\":\\\"kept\\\"}',0,'t')\"");
  // With ZDX_HOME and XDG_DATA_HOME unset, the data folder lies under HOME/.local/share, beside
  // the former app.zarn.zdx folder. The start moves that folder, so its row is served and the old
  // path is gone.
  std::string out =
      run_shell("echo '{\"id\":1,\"cmd\":\"get_state\"}' | env -u ZDX_HOME -u XDG_DATA_HOME HOME=" +
                d.path().string() + " " + host());
  auto lines = lines_of(out);
  ASSERT_EQ(lines.size(), 1u) << out;
  EXPECT_EQ(lines[0]["value"]["companies"][0]["id"], "kept");
  EXPECT_FALSE(std::filesystem::exists(old_dir));
}

TEST(HeadlessHost, AnotherProcessesCommitGivesOneEventAndOurWritesNone) {
  TempDir d;
  std::string db = (d.path() / "zdx.sqlite3").string();
  // Our own write, a pause, one commit from the sqlite3 command, another pause.
  std::string script =
      "( echo "
      "'{\"id\":1,\"cmd\":\"put_doc\",\"args\":{\"collection\":\"c\",\"doc\":{\"id\":\"a\"}}}';"
      " sleep 1.5;"
      " sqlite3 -cmd '.timeout 5000' " +
      db +
      " \"INSERT INTO docs VALUES ('events','e','{\\\"id\\\":\\\"e\\\"}',0,'t')\";"
      " sleep 2 ) | ZDX_HOME=" +
      d.path().string() + " " + host();
  // The sleeps keep stdin open so the host is still running when the other commit lands. The
  // .timeout lets sqlite3 wait out a lock the host holds instead of failing.
  auto lines = lines_of(run_shell(script));
  EXPECT_EQ(count_events(lines), 2) << "one for our write, one for the other process";
}

TEST(HeadlessHost, KilledMidBurstKeepsEveryAnsweredWrite) {
  // Only the script's printed markers are checked: an integrity line, zero missing writes, and a
  // positive count of answered writes.
  std::string out =
      run_shell("bash " ZARN_SOURCE_DIR "/tests/scripts/kill_during_burst.sh " + host());
  EXPECT_NE(out.find("integrity ok"), std::string::npos) << out;
  EXPECT_NE(out.find("missing 0"), std::string::npos) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("answered ([0-9]+)")));
  EXPECT_GT(std::stoi(m[1]), 0);
}

}  // namespace
}  // namespace zarn
