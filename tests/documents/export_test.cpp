/*
 * Tests file exporting: name cleaning, sheet naming and date parsing as pure functions, then the
 * export_workbook and export_file commands run through a TestApp. ExportTest points ZDX_HOME at a
 * temporary data folder for each test and installs a recording opener, so each test can check the
 * bytes written under data/exports, the paths the opener was asked to open and the error sentence
 * returned. Workbooks are read back by a Python script using openpyxl and compared as JSON.
 */
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "documents/export_names.h"
#include "documents/export_workbook.h"
#include "platform/recording_opener.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::TestApp;

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ExportNames, CleansEachCharacter) {
  // Characters outside ASCII letters, digits, ".", "-" and "_" each become one "-" per code point;
  // a leading dot or an empty name is refused, and the 120-character limit is applied after
  // cleaning, so 119 letters plus "é" give 120 and pass.
  struct Case {
    std::string given;
    std::optional<std::string> saved;
  } cases[] = {
      {"Q3 plan (final).xlsx", "Q3-plan--final-.xlsx"},
      {"\u00DCbersicht.md", "-bersicht.md"},
      {"a/../b.txt", "a-..-b.txt"},
      {"notes_v2-final.MD", "notes_v2-final.MD"},
      {"\U0001F600.txt", "-.txt"},  // one character, four bytes: one "-"
      {"../x.txt", std::nullopt},
      {".hidden", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
      {std::string(120, 'a'), std::string(120, 'a')},
      {std::string(121, 'a'), std::nullopt},
      {std::string(119, 'a') + "\u00E9", std::string(119, 'a') + "-"},  // counted after cleaning
  };
  for (const auto& c : cases) EXPECT_EQ(export_file_name(c.given), c.saved) << c.given;
}

TEST(ExportNames, SheetNames) {
  // Sheet names lose ":\/?*[]" to "-", are trimmed and then stripped of surrounding apostrophes
  // with no second trim, fall back to "Sheet n" when blank or not a string, and are cut to 31 code
  // points, so 40 "é" keep 31.
  struct Case {
    json name;
    int n;
    std::string sheet;
  } cases[] = {
      {"Plan: Q1/Q2", 1, "Plan- Q1-Q2"},
      {"a\\b?c*d[e]f", 1, "a-b-c-d-e-f"},
      {"'Budget'", 2, "Budget"},
      {"  ''Budget''  ", 2, "Budget"},
      {"' spaced '", 1, " spaced "},  // no second trim
      {"   ", 3, "Sheet 3"},
      {"''", 4, "Sheet 4"},
      {nullptr, 5, "Sheet 5"},
      {42, 6, "Sheet 6"},
      {std::string(40, 'x'), 1, std::string(31, 'x')},
      {[] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\u00E9";
         return s;
       }(),
       1,
       [] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "\u00E9";
         return s;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_name_for(c.name, c.n), c.sheet) << c.name;
}

TEST(ExportDates, ParsesTheIsoForms) {
  auto parsed = [](std::string_view s) { return parse_sheet_datetime(s).has_value(); };
  // Valid dates run from 1900 to 9999 with leap years checked; a time can stand alone or follow
  // "T" or a space; "Z" may follow only a time; every field needs two digits and a fractional dot
  // needs digits after it.
  for (const char* ok :
       {"2024-03-01", "1900-01-01", "9999-12-31", "2024-02-29", "13:45", "13:45:07", "13:45:07.25",
        "23:59:59", "2024-03-01T13:45", "2024-03-01 13:45:07.5", "2024-03-01T13:45:07Z", "13:45Z"})
    EXPECT_TRUE(parsed(ok)) << ok;
  for (const char* bad :
       {"next week", "", "2023-02-29", "1899-12-31", "10000-01-01", "2024-13-01", "2024-04-31",
        "2024-3-1", "24:00", "12:60", "12:00:60", "12:00:", "12:00:00.", "2024-03-01T",
        "2024-03-01X12:00", "2024-03-01Z", "2024-03-01 12:00 ", "03/01/2024", "20240301"})
    EXPECT_FALSE(parsed(bad)) << bad;
  auto dt = parse_sheet_datetime("2024-03-01T13:45:07.5Z");
  ASSERT_TRUE(dt);
  EXPECT_EQ(dt->year, 2024);
  EXPECT_EQ(dt->month, 3);
  EXPECT_EQ(dt->day, 1);
  EXPECT_EQ(dt->hour, 13);
  EXPECT_EQ(dt->minute, 45);
  EXPECT_DOUBLE_EQ(dt->second, 7.5);
  auto time_only = parse_sheet_datetime("08:30");
  ASSERT_TRUE(time_only);
  // A time-only value reports year 0.
  EXPECT_EQ(time_only->year, 0);
  EXPECT_EQ(time_only->hour, 8);
}

// The data directory of a test app, with a recording opener.
class ExportTest : public ::testing::Test {
 protected:
  // The previous ZDX_HOME is saved so TearDown can restore it or unset it, keeping later tests
  // unaffected.
  void SetUp() override {
    const char* old = std::getenv("ZDX_HOME");
    if (old != nullptr) saved_home_ = old;
    setenv("ZDX_HOME", (t.dir.path() / "data").c_str(), 1);
    opener = &install_recording_opener();
  }
  void TearDown() override {
    if (saved_home_) {
      setenv("ZDX_HOME", saved_home_->c_str(), 1);
    } else {
      unsetenv("ZDX_HOME");
    }
  }
  std::filesystem::path exports() const { return t.dir.path() / "data" / "exports"; }
  // A nonzero status marks the test failed but still parses the output, which may then throw.
  json read_workbook(const std::filesystem::path& file) {
    int status = -1;
    std::string out =
        testing::run_shell("/usr/bin/python3 '" + std::string(ZARN_SOURCE_DIR) +
                               "/tests/documents/read_xlsx.py' '" + file.string() + "'",
                           &status);
    EXPECT_EQ(status, 0) << "python3-openpyxl could not read " << file;
    return json::parse(out);
  }

  TestApp t;
  RecordingOpener* opener = nullptr;

 private:
  std::optional<std::string> saved_home_;
};

// Sheets and rows include malformed members to show what is skipped and what keeps its place.
TEST_F(ExportTest, WorkbookOpensInARealReader) {
  json sheets = json::array({
      {{"name", "Plan: Q1/Q2"},
       {"columns", json::array({{{"title", "Task"}, {"width", 30}},
                                {{"title", "Hidden"}, {"width", 0}},
                                {{"width", "12"}},
                                "not a column"})},
       {"rows", json::array({
                    json::array({"Write  ", 3.5, true, nullptr, {{"date", "2024-03-01"}}}),
                    "not a row",
                    json::array({json::array({1, "a"}),
                                 {{"date", " next week "}},
                                 {{"date", 5}},
                                 {{"other", 1}},
                                 {{"date", " 2024-03-01T18:30:00Z "}},
                                 -7}),
                })}},
      {{"name", "'Budget'"}, {"rows", json::array({json::array({"no header"})})}},
      {{"name", "   "}},
      42,
  });
  auto r = testing::call(t.app, "export_workbook",
                         {{"name", "Q3 plan (final).xlsx"}, {"sheets", sheets}});
  ASSERT_TRUE(r.ok) << r.error;
  auto file = exports() / "Q3-plan--final-.xlsx";
  EXPECT_EQ(r.value, std::filesystem::absolute(file).string());
  // One opener request per successful export, naming the absolute path also returned as the value.
  ASSERT_EQ(opener->requests().size(), 1u);
  EXPECT_EQ(opener->requests()[0].kind, "path");
  EXPECT_EQ(opener->requests()[0].target, r.value.get<std::string>());
  EXPECT_EQ(t.events.count(), 0);

  json book = read_workbook(file);
  ASSERT_EQ(book["sheets"].size(), 4u);
  EXPECT_EQ(book["sheets"][0]["name"], "Plan- Q1-Q2");
  EXPECT_EQ(book["sheets"][1]["name"], "Budget");
  EXPECT_EQ(book["sheets"][2]["name"], "Sheet 3");
  EXPECT_EQ(book["sheets"][3]["name"], "Sheet 4");

  const json& plan = book["sheets"][0];
  // The frozen header row exists only when columns are given; the second sheet has no columns, so
  // no freeze and its rows still start at row 2.
  EXPECT_EQ(plan["freeze"], "A2");
  const json& cells = plan["cells"];
  EXPECT_EQ(cells["A1"], json({{"v", "Task"}, {"t", "s"}, {"fmt", "General"}, {"bold", true}}));
  EXPECT_EQ(cells["B1"]["v"], "Hidden");
  // Headers without a title are empty bold cells.
  EXPECT_EQ(cells["C1"]["v"], nullptr);
  EXPECT_TRUE(cells["C1"]["bold"]);
  // The column given as a plain string still takes column D with an empty bold header.
  EXPECT_TRUE(cells["D1"]["bold"]);
  EXPECT_EQ(cells["A2"]["v"], "Write  ");
  EXPECT_FALSE(cells["A2"]["bold"]);
  EXPECT_EQ(cells["B2"]["v"], 3.5);
  EXPECT_EQ(cells["C2"]["v"], true);
  // A null cell writes nothing, leaving D2 absent.
  EXPECT_FALSE(cells.contains("D2"));
  EXPECT_EQ(
      cells["E2"],
      json({{"v", "2024-03-01T00:00:00"}, {"t", "d"}, {"fmt", "yyyy-mm-dd"}, {"bold", false}}));
  // The row that is not an array still takes its place.
  EXPECT_FALSE(cells.contains("A3"));
  // An array cell is written as its JSON text.
  EXPECT_EQ(cells["A4"]["v"], "[1,\"a\"]");
  EXPECT_EQ(cells["B4"],
            json({{"v", " next week "}, {"t", "s"}, {"fmt", "General"}, {"bold", false}}));
  // A date object with a non-string value, and an object without "date", write no cell.
  EXPECT_FALSE(cells.contains("C4"));
  EXPECT_FALSE(cells.contains("D4"));
  // The date text is trimmed before parsing, and the time is kept.
  EXPECT_EQ(cells["E4"]["v"], "2024-03-01T18:30:00");
  EXPECT_EQ(cells["E4"]["fmt"], "yyyy-mm-dd");
  EXPECT_EQ(cells["F4"]["v"], -7);
  // Width 0 hides the column; a width given as 30 shows as more than 29 in the reader.
  EXPECT_TRUE(plan["cols"]["B"]["hidden"]);
  EXPECT_FALSE(plan["cols"]["A"]["hidden"]);
  EXPECT_GT(plan["cols"]["A"]["width"].get<double>(), 29.0);
  EXPECT_FALSE(plan["cols"].contains("C"));  // a width given as text is ignored

  const json& budget = book["sheets"][1];
  EXPECT_EQ(budget["freeze"], nullptr);
  EXPECT_EQ(budget["cells"],
            json({{"A2", {{"v", "no header"}, {"t", "s"}, {"fmt", "General"}, {"bold", false}}}}));
  EXPECT_TRUE(book["sheets"][3]["cells"].empty());
}

TEST_F(ExportTest, NoSheetsGiveOneEmptySheet) {
  // An empty array and any non-array value each give one sheet named "Empty".
  for (const json& sheets : {json::array(), json("plan"), json::object(), json(nullptr)}) {
    auto r = testing::call(t.app, "export_workbook", {{"name", "bare"}, {"sheets", sheets}});
    ASSERT_TRUE(r.ok) << r.error;
    json book = read_workbook(exports() / "bare");  // no extension is added
    ASSERT_EQ(book["sheets"].size(), 1u) << sheets;
    EXPECT_EQ(book["sheets"][0]["name"], "Empty");
  }
}

TEST_F(ExportTest, WriterRefusalsWriteNothing) {
  json long_row = json::array();
  // Assigning at index LXW_COL_MAX grows the array to LXW_COL_MAX + 1 cells, so its last cell lies
  // past the last column.
  long_row[LXW_COL_MAX] = "past the last column";
  struct Case {
    json sheets;
    lxw_error error;
  } cases[] = {
      {json::array({{{"name", "Tasks"}}, {{"name", "Tasks"}}}), LXW_ERROR_SHEETNAME_ALREADY_USED},
      {json::array({{{"name", "Tasks"}}, {{"name", "TASKS"}}}), LXW_ERROR_SHEETNAME_ALREADY_USED},
      {json::array({{{"rows", json::array({json::array({std::string(32768, 'x')})})}}}),
       LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED},
      {json::array({{{"rows", json::array({long_row})}}}), LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE},
      {json::array({{{"name", std::string(30, 'x') + "'y"}}}),
       LXW_ERROR_SHEETNAME_START_END_APOSTROPHE},
  };
  // Duplicates are compared ignoring case; 30 "x" plus "'y" is cut to 31 characters ending in an
  // apostrophe, which the writer refuses; each refusal returns libxlsxwriter's own message.
  for (const auto& c : cases) {
    auto r = testing::call(t.app, "export_workbook", {{"name", "plan.xlsx"}, {"sheets", c.sheets}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, lxw_strerror(c.error));
  }
  EXPECT_FALSE(std::filesystem::exists(exports() / "plan.xlsx"));
  EXPECT_TRUE(opener->requests().empty());
}

TEST_F(ExportTest, NulInASheetNameIsRefusedNotCut) {
  // An embedded NUL would cut a C string, so the name is refused with its own sentence rather than
  // saved as "Plan".
  for (std::string name : {std::string("Plan\0secret", 11), std::string("\0", 1)}) {
    auto r = testing::call(t.app, "export_workbook",
                           {{"name", "plan.xlsx"}, {"sheets", json::array({{{"name", name}}})}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kSheetNameNulText);
  }
  EXPECT_FALSE(std::filesystem::exists(exports() / "plan.xlsx"));
}

TEST_F(ExportTest, FileIsWrittenExactlyAndReplaced) {
  std::string text = "# Update\n\u00E9t\u00E9\r\nend";
  // Contents are written byte for byte, CRLF and UTF-8 included.
  auto r = testing::call(t.app, "export_file", {{"name", "update.md"}, {"contents", text}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(exports() / "update.md"), text);  // no byte order mark
  // A second export under the same name replaces the file and returns the same path.
  auto again = testing::call(t.app, "export_file", {{"name", "update.md"}, {"contents", "short"}});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.value, r.value);
  EXPECT_EQ(read_bytes(exports() / "update.md"), "short");
  EXPECT_EQ(opener->requests().size(), 2u);
  // Only the export itself is left in the folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(exports())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(ExportTest, RefusedNameWritesNothing) {
  // Each refused name fails before the exports folder is created.
  for (const char* name : {"", "../x.txt", ".env", "..."}) {
    auto r = testing::call(t.app, "export_file", {{"name", name}, {"contents", "x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kExportNameRefusedText);
  }
  EXPECT_FALSE(std::filesystem::exists(exports()));
  EXPECT_TRUE(opener->requests().empty());
}

TEST_F(ExportTest, FailingOpenerLeavesTheFile) {
  // An opener failure still leaves the file written and reports its location in the same sentence.
  opener->fail_with("No application is registered as handling this file");
  auto r = testing::call(t.app, "export_file", {{"name", "page.html"}, {"contents", "<p>x</p>"}});
  EXPECT_FALSE(r.ok);
  // The one sentence the user sees says where the written file is.
  EXPECT_EQ(r.error, "No application is registered as handling this file, but it is saved at " +
                         std::filesystem::absolute(exports() / "page.html").string());
  EXPECT_EQ(read_bytes(exports() / "page.html"), "<p>x</p>");
}

TEST_F(ExportTest, LinkAtTheNameIsReplacedNotFollowed) {
  std::filesystem::create_directories(exports());
  auto outside = t.dir.path() / "outside.txt";
  std::ofstream(outside) << "keep";
  // The name is already a symlink to a file outside the exports folder; exporting replaces the
  // link itself and leaves the target's contents as they were.
  std::filesystem::create_symlink(outside, exports() / "page.html");
  auto r = testing::call(t.app, "export_file", {{"name", "page.html"}, {"contents", "new"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_bytes(outside), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(exports() / "page.html"));
  EXPECT_EQ(read_bytes(exports() / "page.html"), "new");
}

TEST_F(ExportTest, SystemErrorIsTheSentence) {
  // A plain file at the data folder's path makes creating the exports folder fail with
  // not-a-directory, whose system message becomes the error.
  std::ofstream(t.dir.path() / "data") << "a file where the data folder should be";
  auto r = testing::call(t.app, "export_file", {{"name", "a.txt"}, {"contents", "x"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_TRUE(opener->requests().empty());
}

}  // namespace
}  // namespace zarn
