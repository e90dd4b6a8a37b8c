#pragma once
// Opens a spreadsheet of any supported kind, recognised from its content.
#include <memory>
#include <string_view>

#include "documents/workbook.h"

namespace zarn::documents {

// Opens xls, xlsx, xlsm, xlsb or ods data, recognised from the content
// rather than the name. The bytes must outlive the workbook. Throws
// ReadFailure with the reason.
std::unique_ptr<Workbook> open_spreadsheet(std::string_view bytes);

}  // namespace zarn::documents
