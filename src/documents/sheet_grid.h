#pragma once
// A sheet's rows and texts as the readers fill them, bounded by what an
// answer holds so a huge sheet stops costing once the answer is full.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/sheet_cell.h"

namespace zarn::documents {

// Rows a sheet shows at most, and the longest text an answer holds (in
// Unicode scalar values); past these limits nothing more is needed.
inline constexpr std::size_t kSheetRowLimit = 5000;
inline constexpr std::size_t kTextLimit = 400000;
// Kept text beyond which a later cell can only land past the cut.
inline constexpr std::size_t kKeepBudget = kTextLimit + 16;

// Text built up to a bound: once it holds more than `limit` scalars, more
// cannot change what the finished answer shows.
class BoundedText {
 public:
  explicit BoundedText(std::size_t limit) : limit_(limit) {}
  void append(std::string_view s);
  // Text whose scalars are known already: ASCII, or a kept cell's text.
  void append_counted(std::string_view s, std::size_t scalars) {
    text_.append(s);
    scalars_ += scalars;
  }
  void append_ascii(std::string_view s) { append_counted(s, s.size()); }
  bool full() const { return scalars_ > limit_; }
  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  std::size_t scalars_ = 0;
  std::size_t limit_;
};

std::size_t count_scalars(std::string_view s);

// One sheet's values as the readers find them, in any order. It tracks the
// used range over every value and keeps the texts of the first 5000
// non-blank rows only (and no more text than the answer can show), so a
// huge or hostile sheet costs little memory.
class SheetGrid {
 public:
  static constexpr std::uint64_t kMaxRows = 1048576;
  static constexpr std::uint64_t kMaxCols = 16384;

  // `budget`: the kept text (scalars plus three per cell) past which later
  // cells can only land past the cut; less when other sheets come first.
  SheetGrid() = default;
  explicit SheetGrid(std::size_t budget) : budget_(budget) {}

  void add(std::uint64_t row, std::uint64_t col, const Cell& cell);
  // The same value in `rows` x `cols` cells from (row, col): repeated cells.
  void add_block(std::uint64_t row, std::uint64_t rows, std::uint64_t col, std::uint64_t cols,
                 const Cell& cell);

  // False when a value at (row, col) could only widen the range: add() then
  // takes any cell there alike.
  bool shows(std::uint64_t row, std::uint64_t col) const {
    return row < kMaxRows && col < kMaxCols &&
           !past_kept(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
  }

  bool has_rows() const { return !rows_.empty(); }
  std::size_t kept_weight() const { return weight_; }
  // Appends "## name\n\n" and the rows; nothing when no row has text.
  void render(std::string_view name, BoundedText& out) const;

 private:
  struct KeptCell {
    std::uint32_t col;
    std::uint32_t scalars;
    std::string text;
  };
  // Cells come in column order almost always and are appended; one that
  // comes before a kept one goes aside, so a row given backwards costs
  // n log n rather than a move of the whole row per cell. A column is in one
  // of the two only.
  struct Row {
    std::vector<KeptCell> cells;
    std::map<std::uint32_t, KeptCell> late;
    std::size_t weight = 0;
    std::uint32_t last_col() const {
      const std::uint32_t in_order = cells.empty() ? 0 : cells.back().col;
      return late.empty() ? in_order : std::max(in_order, late.rbegin()->first);
    }
  };
  void note(std::uint64_t row, std::uint64_t col);
  void keep(std::uint32_t row, std::uint32_t col, std::string text);
  bool past_kept(std::uint32_t row, std::uint32_t col) const;

  bool any_ = false;
  std::uint32_t first_row_ = 0, last_row_ = 0, first_col_ = 0, last_col_ = 0;
  std::map<std::uint32_t, Row> rows_;
  std::size_t weight_ = 0;  // kept scalars plus three per kept cell
  std::size_t budget_ = kKeepBudget;
};

}  // namespace zarn::documents
