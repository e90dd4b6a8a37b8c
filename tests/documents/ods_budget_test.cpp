// The answer's text budget is kept per document in OpenDocument files too,
// where every table lives in one part and the sheets are shown by name.
#include <gtest/gtest.h>

#include <numeric>

#include "documents/spreadsheet_reader.h"
#include "documents/document_test_support.h"

namespace zarn {
namespace {

using testing::make_zip;
using testing::read_doc;

struct OdsTable {
  std::string name;
  int rows;
};

// Each table: one row of 20 equal cells, repeated `rows` times.
std::string ods_with(const std::vector<OdsTable>& tables) {
  std::string content =
      "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:"
      "spreadsheet>";
  for (const auto& t : tables)
    content +=
        "<table:table table:name=\"" + t.name +
        "\"><table:table-row table:number-rows-repeated=\"" + std::to_string(t.rows) +
        "\"><table:table-cell table:number-columns-repeated=\"20\" office:value-type=\"string\">"
        "<text:p>" +
        t.name + " cell text</text:p></table:table-cell></table:table-row></table:table>";
  content += "</office:spreadsheet></office:body></office:document-content>";
  return make_zip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

std::size_t kept_over_all_sheets(const std::string& bytes) {
  auto workbook = documents::open_spreadsheet(bytes);
  std::size_t total = 0;
  for (std::size_t i = 0; i < workbook->sheet_names().size(); ++i) {
    documents::SheetGrid grid;
    workbook->read_sheet(i, grid);
    total += grid.kept_weight();
  }
  return total;
}

TEST(OdsBudget, ManyFullTablesKeepOneAnswersWorth) {
  // Each table alone could fill the answer; listed by name ascending and descending.
  std::vector<OdsTable> up, down;
  for (int i = 0; i < 40; ++i) up.push_back({"T" + std::to_string(100 + i), 5000});
  down.assign(up.rbegin(), up.rend());
  for (const auto& tables : {up, down}) {
    std::string bytes = ods_with(tables);
    EXPECT_LT(kept_over_all_sheets(bytes), 3 * documents::kKeepBudget);
    auto text = read_doc("many.ods", bytes);
    ASSERT_TRUE(text.ok) << text.text;
    EXPECT_EQ(text.text.rfind("## T100\n\n", 0), 0u);
    EXPECT_NE(text.text.find("the rest of this document was left out"), std::string::npos);
    EXPECT_EQ(text.text.find("## T101"), std::string::npos);
  }
}

TEST(OdsBudget, TablesListedEarlierByNameGetTheTextWhateverTheirPlace) {
  // A small table listed first but stored after a large one, and more after.
  const std::vector<OdsTable> stored = {{"B", 5000}, {"A", 30}, {"D", 5000}, {"C", 10}};
  const std::vector<OdsTable> sorted = {{"A", 30}, {"B", 5000}, {"C", 10}, {"D", 5000}};
  auto a = read_doc("x.ods", ods_with(stored));
  auto b = read_doc("x.ods", ods_with(sorted));
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(a.text.rfind("## A\n\n", 0), 0u);
  EXPECT_NE(a.text.find("## B\n\n"), std::string::npos);
  // Small tables that all fit come out whole.
  auto small = read_doc("s.ods", ods_with({{"Z", 3}, {"Y", 2}}));
  ASSERT_TRUE(small.ok);
  EXPECT_EQ(small.text.rfind("## Y\n\n", 0), 0u);
  EXPECT_NE(small.text.find("## Z\n\n"), std::string::npos);
}

}  // namespace
}  // namespace zarn
