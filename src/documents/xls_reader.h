#pragma once
// An Excel 97-2003 workbook (BIFF8 in a compound file) reader.
#include <memory>
#include <string_view>

#include "documents/workbook.h"

namespace zarn::documents {

// An Excel 97-2003 workbook (BIFF8 in a compound file); the bytes must outlive it.
std::unique_ptr<Workbook> open_xls(std::string_view bytes);

}  // namespace zarn::documents
