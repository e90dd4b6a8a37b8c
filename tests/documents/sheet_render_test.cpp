#include <gtest/gtest.h>

#include "documents/document_text.h"
#include "documents/sheet_grid.h"

namespace zarn::documents {
namespace {

std::string render(const SheetGrid& grid, const std::string& name = "S") {
  BoundedText out(kTextLimit + 8);
  grid.render(name, out);
  return out.take();
}

void put(SheetGrid& g, std::uint64_t r, std::uint64_t c, const std::string& text) {
  g.add(r, c, Cell::of_text(CellKind::Text, text));
}

TEST(SheetRender, BudgetExampleAndRangeFromColumnC) {
  SheetGrid g;
  put(g, 0, 0, "Item");
  put(g, 0, 1, "Cost");
  put(g, 1, 0, "Rent");
  g.add(1, 1, Cell::of_number(1200));
  put(g, 2, 0, "Fees");
  g.add(2, 1, Cell::of_number(12.5));
  EXPECT_EQ(render(g, "Budget"),
            "## Budget\n\n| Item | Cost |\n| --- | --- |\n| Rent | 1200 |\n| Fees | 12.5 |\n");

  // Cells given out of order, a range starting in column C, a blank row
  // dropped and a short row padded.
  SheetGrid c;
  put(c, 5, 3, "z");
  put(c, 2, 2, "a");
  put(c, 2, 4, "b");
  put(c, 3, 2, "   ");  // a value, but blank: its row is dropped
  EXPECT_EQ(render(c), "## S\n\n| a |  | b |\n| --- | --- | --- |\n|  | z |  |\n");
}

TEST(SheetRender, OneColumnHasNoSeparatorAndEmptySheetsNoHeading) {
  SheetGrid g;
  put(g, 0, 0, "only");
  put(g, 1, 0, "two");
  EXPECT_EQ(render(g), "## S\n\n| only |\n| two |\n");

  SheetGrid blank;
  put(blank, 0, 0, "");
  put(blank, 4, 7, " \n ");
  EXPECT_FALSE(blank.has_rows());
  EXPECT_EQ(render(blank), "");
}

TEST(SheetRender, FiveThousandRowsAndTheNote) {
  const std::string note = "\n(only the first 5000 rows of this sheet are here.)\n";
  auto rows = [](std::uint64_t n, std::uint64_t empty_after) {
    SheetGrid g;
    for (std::uint64_t r = 0; r < n; ++r) put(g, r, 0, std::to_string(r));
    for (std::uint64_t r = n; r < n + empty_after; ++r) put(g, r, 0, "");
    return g;
  };
  auto ends_with = [](const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  };
  std::string exact = render(rows(5000, 0));
  EXPECT_TRUE(ends_with(exact, "| 4999 |\n")) << exact.substr(exact.size() - 40);
  std::string more = render(rows(5001, 0));
  EXPECT_TRUE(ends_with(more, "| 4999 |\n" + note));
  EXPECT_EQ(more.find("| 5000 |"), std::string::npos);
  EXPECT_TRUE(ends_with(render(rows(5000, 3)), "| 4999 |\n" + note));
}

TEST(SheetRender, RepeatedBlocksCostOnlyWhatIsShown) {
  // A million repeated rows of a million columns: the renderer keeps 5000
  // rows and no more text than the answer can hold.
  SheetGrid g;
  g.add_block(0, 1u << 30, 0, 1u << 30, Cell::of_text(CellKind::Text, "x"));
  std::string text = render(g);
  std::string finished = finish_text(text);
  EXPECT_EQ(finished.substr(0, 11), "## S\n\n| x |");
  EXPECT_NE(finished.find("left out because it is very long"), std::string::npos);
  EXPECT_LT(text.size(), 2 * kTextLimit);

  // Far-apart cells widen every row, and the output stops at its bound.
  SheetGrid sparse;
  put(sparse, 0, 0, "first");
  put(sparse, SheetGrid::kMaxRows - 1, SheetGrid::kMaxCols - 1, "last");
  std::string wide = render(sparse);
  EXPECT_LT(wide.size(), kTextLimit + 64);
  // Beyond the sheet limits a cell is ignored, not an error.
  SheetGrid outside;
  put(outside, SheetGrid::kMaxRows, 0, "no");
  EXPECT_FALSE(outside.has_rows());
}

TEST(SheetRender, TextLimitIsCountedInCharacters) {
  const std::string note =
      "\n\n\xE2\x80\xA6the rest of this document was left out because it is very long.";
  EXPECT_EQ(note.size(), 68u);
  std::string exact(kTextLimit, 'a');
  EXPECT_EQ(finish_text(exact), exact);
  EXPECT_EQ(finish_text(exact + "b"), exact + note);
  std::string two_byte;
  for (std::size_t i = 0; i < kTextLimit; ++i) two_byte += "\xC3\xA9";
  EXPECT_EQ(finish_text(two_byte), two_byte);
  EXPECT_EQ(finish_text("  " + two_byte + "\xC3\xA9 "), two_byte + note);
}

}  // namespace
}  // namespace zarn::documents
