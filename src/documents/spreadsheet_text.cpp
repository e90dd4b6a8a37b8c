// Every readable sheet of a workbook rendered as a heading and a table.
#include "documents/spreadsheet_text.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "documents/document_sentences.h"
#include "documents/read_failure.h"
#include "documents/spreadsheet_reader.h"
#include "support/user_error.h"

namespace zarn::documents {

std::string spreadsheet_to_text(std::string_view bytes) {
  try {
    auto workbook = open_spreadsheet(bytes);
    const auto names = workbook->sheet_names();
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    if (workbook->order() == SheetOrder::ByName) {
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    }
    // A few scalars of slack: the cut after 400,000 lands inside what is built.
    BoundedText out(kTextLimit + 8);
    for (std::size_t index : order) {
      if (out.full()) break;
      SheetGrid grid;
      try {
        workbook->read_sheet(index, grid);
      } catch (const LimitFailure&) {
        throw;
      } catch (const ReadFailure&) {
        continue;  // a sheet that cannot be read is left out
      }
      if (!grid.has_rows()) continue;
      if (!out.text().empty()) out.append("\n");
      grid.render(names[index], out);
    }
    if (out.text().empty()) throw UserError(std::string(sentences::kEmptySpreadsheet));
    return out.take();
  } catch (const ReadFailure& e) {
    throw UserError(sentences::spreadsheet_not_opened(e.what()));
  }
}

}  // namespace zarn::documents
