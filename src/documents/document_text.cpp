#include "documents/document_text.h"

#include "documents/document_sentences.h"
#include "documents/docx_reader.h"
#include "documents/sheet_grid.h"
#include "documents/spreadsheet_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn::documents {

std::string file_extension(std::string_view name) {
  auto dot = name.rfind('.');
  return ascii_lower(std::string(dot == std::string_view::npos ? name : name.substr(dot + 1)));
}

std::string finish_text(std::string_view text) {
  std::string out = trim_white(text);
  if (out.empty()) throw UserError(std::string(sentences::kNoText));
  std::size_t scalars = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
    if (scalars++ == kTextLimit) {
      out.resize(i);
      out.append(sentences::kLongNote);
      break;
    }
  }
  return out;
}

std::string document_to_text(std::string_view name, std::string_view bytes) {
  const std::string ext = file_extension(name);
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "ods")
    return finish_text(spreadsheet_to_text(bytes));
  if (ext == "docx") return finish_text(docx_to_text(bytes));
  if (ext == "pdf") throw UserError(std::string(sentences::kPdf));
  if (ext == "doc") throw UserError(std::string(sentences::kOldWord));
  if (ext == "key" || ext == "pages" || ext == "numbers") throw UserError(std::string(sentences::kApple));
  if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    throw UserError(std::string(sentences::kZipped));
  std::string text = lossy_utf8(bytes);
  std::size_t boms = 0;
  while (text.compare(boms, 3, "\xEF\xBB\xBF") == 0) boms += 3;
  return finish_text(std::string_view(text).substr(boms));
}

}  // namespace zarn::documents
