// A document's text, chosen by its file extension.
#include "documents/document_text.h"

#include "documents/document_sentences.h"
#include "documents/docx_reader.h"
#include "documents/sheet_grid.h"
#include "documents/spreadsheet_text.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn::documents {

// "a.tar.GZ" gives "gz"; a name with no dot, such as "README", gives "readme"; a trailing dot
// gives "".
std::string file_extension(std::string_view name) {
  auto dot = name.rfind('.');
  return ascii_lower(std::string(dot == std::string_view::npos ? name : name.substr(dot + 1)));
}

std::string finish_text(std::string text) {
  // Trimmed in place: the text is long, its white space only at the ends.
  const std::string_view kept = trim_white_view(text);
  if (kept.empty()) throw UserError(std::string(sentences::kNoText));
  // kept views into text, so its offset in text is where the trimmed part begins.
  const auto front = static_cast<std::size_t>(kept.data() - text.data());
  text.resize(front + kept.size());
  text.erase(0, front);
  // Blocks that cannot reach the limit are counted without looking for the cut.
  std::size_t scalars = 0, i = 0;
  constexpr std::size_t kBlock = 64;
  // A scalar is counted at each byte that is not a UTF-8 continuation byte. A whole 64-byte block
  // is only counted this way while it cannot carry the count past kTextLimit.
  for (; i + kBlock <= text.size() && scalars + kBlock <= kTextLimit; i += kBlock)
    for (std::size_t k = i; k < i + kBlock; ++k)
      scalars += (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // True at the lead byte of scalar number kTextLimit + 1, so the text is cut just before it and
    // keeps exactly kTextLimit scalars, never half of one.
    if (scalars++ == kTextLimit) {
      text.resize(i);
      text.append(sentences::kLongNote);
      break;
    }
  }
  return text;
}

std::string document_to_text(std::string_view name, std::string_view bytes) {
  const std::string ext = file_extension(name);
  if (ext == "xls" || ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "ods")
    return finish_text(spreadsheet_to_text(bytes));
  if (ext == "docx") return finish_text(docx_to_text(bytes));
  if (ext == "pdf") throw UserError(std::string(sentences::kPdf));
  if (ext == "doc") throw UserError(std::string(sentences::kOldWord));
  if (ext == "key" || ext == "pages" || ext == "numbers")
    throw UserError(std::string(sentences::kApple));
  // The zip check comes after the extension checks, so a .docx or .xlsx still reaches its reader
  // and only other names are refused here.
  if (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    throw UserError(std::string(sentences::kZipped));
  // Everything else is read as text, with invalid bytes replaced, and every byte order mark at the
  // start removed, however many repeat.
  std::string text = lossy_utf8(bytes);
  std::size_t boms = 0;
  while (text.compare(boms, 3, "\xEF\xBB\xBF") == 0) boms += 3;
  text.erase(0, boms);
  return finish_text(std::move(text));
}

}  // namespace zarn::documents
