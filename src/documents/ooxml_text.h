#pragma once
// Texts of Office Open XML: its escapes and its cell references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::documents {

// Undoes the "_xHHHH_" escapes Office writes for characters XML cannot hold.
void decode_ooxml_escapes(std::string& text);

// "B12" -> zero-based (row 11, column 1); nothing when it is not a cell reference.
struct CellRef {
  std::uint32_t row;
  std::uint32_t col;
};
std::optional<CellRef> parse_cell_ref(std::string_view ref);

}  // namespace zarn::documents
