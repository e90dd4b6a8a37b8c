#pragma once
// Every readable sheet of a workbook rendered as a heading and a table.
#include <string>
#include <string_view>

namespace zarn::documents {

// Every readable sheet rendered as a heading and a table, or a UserError
// sentence. Past the answer's length limit the rest is not rendered at all.
std::string spreadsheet_to_text(std::string_view bytes);

}  // namespace zarn::documents
