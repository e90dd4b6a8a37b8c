#pragma once
// An opened spreadsheet, whatever its format: what spreadsheet_text reads.
#include <cstddef>
#include <string>
#include <vector>

#include "documents/sheet_grid.h"

namespace zarn::documents {

enum class SheetOrder { Workbook, ByName };

// An opened spreadsheet: its readable sheets and a way to read each one.
// Failures are ReadFailure; a LimitFailure concerns the whole document.
class Workbook {
 public:
  virtual ~Workbook() = default;
  // Readable sheet names, in the workbook's own order.
  virtual std::vector<std::string> sheet_names() const = 0;
  virtual void read_sheet(std::size_t index, SheetGrid& grid) = 0;
  // How the text lists this format's sheets.
  virtual SheetOrder order() const = 0;
};

}  // namespace zarn::documents
