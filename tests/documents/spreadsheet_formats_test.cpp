/*
 * Checks that the document reader turns spreadsheet files into Markdown text, one "## name"
 * heading per sheet followed by a pipe table whose first row serves as the header. Fixture
 * workbooks from several formats are compared with one expected text built from kTasks and
 * kOffset, and with_time fills in the time cell that reads differently per format. The xlsx helper
 * builds small packages in memory, so single cell kinds, styles, date systems, XML comments and
 * empty sheets can each be tried alone. The format is sniffed from the bytes, whatever the file
 * name says.
 */
#include <gtest/gtest.h>

#include "documents/document_test_support.h"
#include "support/test_support.h"

namespace zarn::testing {
namespace {

// Expected text of the Tasks sheet: errors read in parentheses, booleans as yes or no, and the
// word TIME marks the one cell that with_time fills per format.
const std::string kTasks =
    "## Tasks\n\n"
    "| Item | Value |\n| --- | --- |\n"
    "| text | plain words |\n| integer | 42 |\n| float | 2.5 |\n| third | 0.333333 |\n"
    "| boolean | yes |\n| error | (#DIV/0!) |\n| date | 2024-03-01 |\n"
    "| date-time | 2024-03-01 13:45 |\n| time | TIME |\n| pipe | a\\|b |\n| newline | x y |\n"
    "| formula | 84 |\n| merged | wide cell |\n| big | 1000000000000000 |\n| negative | -7 |\n"
    "| unicode | Gr\xC3\xBC\xC3\x9F"
    "e \xE2\x80\x93 \xE2\x98\x83 |\n";
// Column A is blank except in the footnote row, so it stays as an empty first column; the text has
// no final line feed.
const std::string kOffset =
    "## Offset\n\n|  | Name | Score |\n| --- | --- | --- |\n|  | Ann | 9 |\n|  | Bob | 7.5 |\n"
    "| footnote |  |  |";

std::string with_time(std::string tasks, const std::string& time, bool last = false) {
  // Replaces only the first TIME; if it were missing, find gives npos and replace throws
  // std::out_of_range.
  tasks.replace(tasks.find("TIME"), 4, time);
  if (last) tasks.pop_back();  // the finished text ends without a line feed
  return tasks;
}

// One workbook saved by LibreOffice, xlsxwriter and our xlsb writer reads to
// the same text everywhere, apart from what differs by format: xls and ods
// list sheets by name, and ods keeps a time of day as a duration.
TEST(SpreadsheetFormats, OneWorkbookReadsAlikeFromEveryProducer) {
  // Formats that keep the time cell as a serial number read it as a date-time on 1899-12-31.
  const std::string serial_time = "1899-12-31 13:45";
  // The xlsx family lists Tasks before Offset; kTasks already ends in a line feed, so the extra
  // one leaves a blank line between the sheets.
  const std::string workbook_order = with_time(kTasks, serial_time) + "\n" + kOffset;
  struct Case {
    const char* file;
    std::string text;
  } cases[] = {
      {"book.xlsx", workbook_order},
      {"book.xlsm", workbook_order},
      {"book-inline.xlsx", workbook_order},
      {"book.xlsb", workbook_order},
      {"book.xls", kOffset + "\n\n" + with_time(kTasks, serial_time, true)},
      {"book.ods", kOffset + "\n\n" + with_time(kTasks, "PT13H45M00S", true)},
  };
  for (const auto& c : cases) {
    // On failure r.ok is false and r.text carries the message, which is why the assertion prints
    // it.
    auto r = read_doc(c.file, fixture(c.file));
    ASSERT_TRUE(r.ok) << c.file << ": " << r.text;
    EXPECT_EQ(r.text, c.text) << c.file;
  }
}

// The read_document command takes the bytes base64-encoded and must answer with exactly what
// read_doc gives for the same file.
TEST(SpreadsheetFormats, TheCommandAnswersWithTheText) {
  TestApp t;
  auto r =
      call(t.app, "read_document", {{"name", "book.xlsb"}, {"data", base64(fixture("book.xlsb"))}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, read_doc("book.xlsb", fixture("book.xlsb")).text);
  EXPECT_EQ(t.events.count(), 0);  // reading writes nothing
}

TEST(SpreadsheetFormats, FormatComesFromTheContentNotTheName) {
  // Each file under every other spreadsheet name still opens as what it is.
  const std::string xlsx_text = read_doc("book.xlsx", fixture("book.xlsx")).text;
  // Upper-case BOOK.XLSM also checks that the name's case plays no part.
  for (const char* name : {"book.xls", "book.ods", "book.xlsb", "BOOK.XLSM"})
    EXPECT_EQ(read_doc(name, fixture("book.xlsx")).text, xlsx_text) << name;
  EXPECT_EQ(read_doc("book.xlsx", fixture("book.xls")).text,
            read_doc("book.xls", fixture("book.xls")).text);
  EXPECT_EQ(read_doc("book.xls", fixture("book.ods")).text,
            read_doc("book.ods", fixture("book.ods")).text);
}

// Builds a minimal workbook: sheet One is a worksheet and Chart is a chartsheet with an absolute
// target, which never shows in the text. The shared strings are plain, a rich string whose runs
// join to "rich" while its phonetic run is dropped, and an escaped carriage return that reads as
// the space in "cr lf".
std::string xlsx(const std::string& sheet_xml, const std::string& extra_workbook = "",
                 const std::string& styles = "") {
  const std::string rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::vector<std::pair<std::string, std::string>> entries{
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"" + rels_ns + "\">" + extra_workbook +
           "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>"
           "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels_ns +
           "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" +
           rels_ns + "/chartsheet\" Target=\"/xl/chartsheets/sheet1.xml\"/></Relationships>"},
      {"xl/worksheets/sheet1.xml",
       "<worksheet><sheetData>" + sheet_xml + "</sheetData></worksheet>"},
      {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
      {"xl/sharedStrings.xml",
       "<sst><si><t>plain</t></si><si><r><t>ri</t></r><r><t>ch</t></r><rPh><t>PHONETIC</t></rPh></"
       "si>"
       "<si><t>cr_x000D_lf</t></si></sst>"},
  };
  // styles.xml is added only when given, so cells with an s index can also be read without a style
  // part.
  if (!styles.empty()) entries.push_back({"xl/styles.xml", styles});
  return make_zip(entries);
}

TEST(SpreadsheetFormats, XlsxCellKinds) {
  // Style 1 uses built-in format 14 and style 2 the custom format 164; both read as dates, and
  // 45352.5 under the custom code still reads as "2024-03-01 12:00".
  const std::string styles =
      "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"d&quot;.&quot;m\"/></numFmts>"
      "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf "
      "numFmtId=\"164\"/></cellXfs></styleSheet>";
  // Row 1 and columns A, B and F hold nothing, so the table starts at C2 and spans C to E; cells
  // without r continue from the previous cell (D2, E2), and the row without r is row 3. Traced: D3
  // drops its seconds (13:45:59 to 13:45), D5 has a formula but no cached value and reads empty,
  // and 1.5E+3 reads as 1500.
  const std::string sheet =
      "<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c "
      "t=\"s\"><v>2</v></c></row>"
      "<row><c r=\"C3\" t=\"inlineStr\"><is><r><t>in</t></r><r><t>line</t></r></is></c>"
      "<c r=\"D3\" t=\"d\"><v>2024-03-01T13:45:59</v></c><c r=\"E3\" t=\"e\"><v>#N/A</v></c></row>"
      "<row r=\"4\"><c r=\"C4\" s=\"1\"><v>45352</v></c><c r=\"D4\" s=\"2\"><v>45352.5</v></c>"
      "<c r=\"E4\" t=\"b\"><v>0</v></c><c r=\"F4\" s=\"1\"/></row>"
      "<row r=\"5\"><c r=\"C5\" t=\"str\"><f>A1</f><v>from formula</v></c><c r=\"D5\"><f>1+</f></c>"
      "<c r=\"E5\"><v>1.5E+3</v></c></row>";
  // date1904="false" keeps the 1900 system, so 45352 reads as 2024-03-01.
  auto r = read_doc("k.xlsx", xlsx(sheet, "<workbookPr date1904=\"false\"/>", styles));
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text,
            "## One\n\n| plain | rich | cr lf |\n| --- | --- | --- |\n"
            "| inline | 2024-03-01 13:45 | (#N/A) |\n| 2024-03-01 | 2024-03-01 12:00 | no |\n"
            "| from formula |  | 1500 |");

  // The 1904 date system moves every serial date.
  auto r1904 = read_doc("k.xlsx", xlsx("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c></row>",
                                       "<workbookPr date1904=\"1\"/>", styles));
  // A single-cell table has no separator line.
  EXPECT_EQ(r1904.text, "## One\n\n| 1904-01-01 |");
}

// A sheet part beyond the fast path's plain XML (here a comment) reads the same through expat.
TEST(SpreadsheetFormats, XlsxSheetWithCommentsReadsAlike) {
  // The &amp; entity must come out as a plain & whichever parser reads the part.
  const std::string sheet =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a &amp; b</t></is></c>"
      "<c r=\"B1\"><v>2.5</v></c></row>";
  std::string commented = sheet;
  // The comment goes just before the B1 cell, inside the row.
  commented.insert(commented.find("<c r=\"B1\""), "<!-- a note -->");
  // Empty extra and style arguments: no workbookPr and no styles.xml.
  const auto plain = read_doc("p.xlsx", xlsx(sheet, "", ""));
  const auto with_comment = read_doc("c.xlsx", xlsx(commented, "", ""));
  ASSERT_TRUE(plain.ok) << plain.text;
  // One row gives a header plus separator and no body rows.
  EXPECT_EQ(plain.text, "## One\n\n| a & b | 2.5 |\n| --- | --- |");
  EXPECT_EQ(with_comment.text, plain.text);
}

TEST(SpreadsheetFormats, EmptyAndUnreadableSheets) {
  // A1 has a style but no value, so column A drops out and only B1's shared string remains.
  EXPECT_EQ(
      read_doc("e.xlsx",
               xlsx("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" t=\"s\"><v>0</v></c></row>"))
          .text,
      "## One\n\n| plain |");
  auto empty = read_doc(
      "e.xlsx", xlsx("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t> </t></is></c></row>"));
  // A cell holding only a space counts as empty; with nothing left, reading fails and text holds
  // the message.
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.text, "That spreadsheet is empty.");
  // A sheet pointing at a shared text that is not there is left out.
  auto bad = read_doc("e.xlsx", xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"));
  EXPECT_EQ(bad.text, "That spreadsheet is empty.");
  // Sheets that end up with no cells get no heading, so the fixture's text must hold no "## Empty"
  // section.
  EXPECT_EQ(read_doc("book.xlsx", fixture("book.xlsx")).text.find("## Empty"), std::string::npos);
}

}  // namespace
}  // namespace zarn::testing
