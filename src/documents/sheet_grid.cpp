// A sheet's rows and texts, bounded by what an answer holds.
#include "documents/sheet_grid.h"

#include <algorithm>

namespace zarn::documents {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each ASCII or lead byte is
// one scalar: é, stored as C3 A9, counts 1.
std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void BoundedText::append(std::string_view s) {
  text_.append(s);
  scalars_ += count_scalars(s);
}

// Widens the used range over every cell passed in, kept or not; the first call seeds all four
// bounds. Callers check the maxima first, so both values fit in 32 bits.
void SheetGrid::note(std::uint64_t row, std::uint64_t col) {
  auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
  if (!any_) {
    any_ = true;
    first_row_ = last_row_ = r;
    first_col_ = last_col_ = c;
    return;
  }
  first_row_ = std::min(first_row_, r);
  last_row_ = std::max(last_row_, r);
  first_col_ = std::min(first_col_, c);
  last_col_ = std::max(last_col_, c);
}

// A cell at or before the last kept cell is never past, since it may still be kept and push later
// rows out. After that cell, a new row is past once the row cap is full, and any cell is past once
// the kept weight exceeds the budget.
bool SheetGrid::past_kept(std::uint32_t row, std::uint32_t col) const {
  if (rows_.empty()) return false;
  const auto& [last_row, last] = *rows_.rbegin();
  if (row < last_row || (row == last_row && col <= last.last_col())) return false;
  if (row > last_row && rows_.size() >= kSheetRowLimit) return true;
  return weight_ > budget_;
}

void SheetGrid::keep(std::uint32_t row, std::uint32_t col, std::string text) {
  const auto scalars = static_cast<std::uint32_t>(count_scalars(text));
  // The three extra per cell account for the separator that render writes before each cell.
  const std::size_t weight = scalars + 3;
  // Cells mostly come row by row: the last row is found without a search.
  const bool at_last = !rows_.empty() && rows_.rbegin()->first == row;
  auto it = at_last ? std::prev(rows_.end()) : rows_.try_emplace(row).first;
  Row& r = it->second;
  auto& cells = r.cells;
  // A new row is mostly as full as the one before it.
  if (cells.empty() && it != rows_.begin()) cells.reserve(std::prev(it)->second.cells.size());
  auto replace = [&](KeptCell& kept) {
    const std::size_t old = kept.scalars + 3;  // a later value for the same cell wins
    r.weight -= old;
    weight_ -= old;
    kept.scalars = scalars;
    kept.text = std::move(text);
  };
  // A column already set aside in late is replaced there. Otherwise the column is appended,
  // replaced in place after a binary search, or set aside in late.
  auto late = r.late.empty() ? r.late.end() : r.late.find(col);
  if (late != r.late.end()) {
    replace(late->second);
  } else if (cells.empty() || cells.back().col < col) {
    cells.push_back(KeptCell{col, scalars, std::move(text)});
  } else {
    auto pos = std::lower_bound(cells.begin(), cells.end(), col,
                                [](const KeptCell& cell, std::uint32_t c) { return cell.col < c; });
    if (pos != cells.end() && pos->col == col) {
      replace(*pos);
    } else {
      r.late.emplace(col, KeptCell{col, scalars, std::move(text)});
    }
  }
  r.weight += weight;
  weight_ += weight;
  // Only the first rows count, and only as much text as can be shown.
  auto drop_last = [&] {
    weight_ -= rows_.rbegin()->second.weight;
    rows_.erase(std::prev(rows_.end()));
  };
  while (rows_.size() > kSheetRowLimit) drop_last();
  while (rows_.size() > 1 && weight_ - rows_.rbegin()->second.weight > budget_) drop_last();
}

// Cells outside the sheet's maximum size are ignored entirely. Other cells widen the range even
// when they are empty or past the cut, and only non-empty texts are kept.
void SheetGrid::add(std::uint64_t row, std::uint64_t col, const Cell& cell) {
  if (row >= kMaxRows || col >= kMaxCols) return;
  note(row, col);
  auto r = static_cast<std::uint32_t>(row), c = static_cast<std::uint32_t>(col);
  if (past_kept(r, c)) return;
  std::string text = sheet_cell_text(cell);
  if (!text.empty()) keep(r, c, std::move(text));
}

void SheetGrid::add_block(std::uint64_t row, std::uint64_t rows, std::uint64_t col,
                          std::uint64_t cols, const Cell& cell) {
  // Each end is clamped to the sheet's maximum, and since row is below kMaxRows the sum cannot
  // overflow. Only the two corners are noted, and the text is built once for the whole block.
  if (rows == 0 || cols == 0 || row >= kMaxRows || col >= kMaxCols) return;
  const std::uint64_t row_end = std::min(row + std::min(rows, kMaxRows), kMaxRows);
  const std::uint64_t col_end = std::min(col + std::min(cols, kMaxCols), kMaxCols);
  note(row, col);
  note(row_end - 1, col_end - 1);
  const std::string text = sheet_cell_text(cell);
  if (text.empty()) return;
  for (std::uint64_t r = row; r < row_end; ++r) {
    for (std::uint64_t c = col; c < col_end; ++c) {
      auto r32 = static_cast<std::uint32_t>(r), c32 = static_cast<std::uint32_t>(c);
      if (past_kept(r32, c32)) {
        if (c == col) return;  // a later row of the block can only be further past
        break;
      }
      keep(r32, c32, text);
    }
  }
}

void SheetGrid::render(std::string_view name, BoundedText& out) const {
  if (rows_.empty()) return;
  // Width comes from the used range, so columns whose cells were all blank or dropped still get an
  // empty slot. Rows with no kept text are not shown at all.
  const std::size_t width = last_col_ - first_col_ + 1;
  out.append_ascii("## ");
  out.append(name);
  out.append_ascii("\n\n");
  bool first = true;
  std::uint32_t last_kept = 0;
  for (const auto& [row, kept] : rows_) {
    if (out.full()) return;
    last_kept = row;
    const auto& cells = kept.cells;
    auto it = cells.begin();
    auto late = kept.late.begin();
    // Both cells and late are in column order, so a left-to-right walk takes each column from
    // whichever of the two holds it.
    for (std::size_t k = 0; k < width; ++k) {
      out.append_ascii(k == 0 ? "| " : " | ");
      const std::uint32_t col = first_col_ + static_cast<std::uint32_t>(k);
      if (it != cells.end() && it->col == col) {
        out.append_counted(it->text, it->scalars);
        ++it;
      } else if (late != kept.late.end() && late->first == col) {
        out.append_counted(late->second.text, late->second.scalars);
        ++late;
      }
      if (out.full()) return;
    }
    out.append_ascii(" |\n");
    if (first && width >= 2) {
      out.append_ascii("|");
      for (std::size_t k = 0; k < width; ++k) {
        out.append_ascii(" --- |");
        if (out.full()) return;
      }
      out.append_ascii("\n");
    }
    first = false;
  }
  // The note appears only when the row cap was reached and some cell lay below the last kept row.
  if (rows_.size() >= kSheetRowLimit && last_row_ > last_kept) {
    out.append("\n(only the first " + std::to_string(kSheetRowLimit) +
               " rows of this sheet are here.)\n");
  }
}

}  // namespace zarn::documents
