// Texts of Office Open XML: its escapes and its cell references.
#include "documents/ooxml_text.h"

#include "documents/utf16_text.h"

namespace zarn::documents {

namespace {
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Only an underscore, x, four hex digits and an underscore are decoded, so "_x000D_" becomes a
// carriage return and a malformed sequence is copied as is. Surrogate values cannot stand alone in
// UTF-8 and become U+FFFD.
void decode_ooxml_escapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
      int v = 0;
      bool ok = true;
      for (int k = 2; k < 6; ++k) {
        int h = hex(text[i + static_cast<std::size_t>(k)]);
        // A bad digit still flows into `v`, but `ok` then discards the whole value.
        if (h < 0) ok = false;
        v = v * 16 + h;
      }
      if (ok) {
        char32_t cp = static_cast<char32_t>(v);
        append_code_point(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
        i += 7;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  text = std::move(out);
}

// Accepts one to three letters in either case, then one to seven digits, each part optionally
// after a '$'. Row 0 and trailing text are refused. For "$AA$3", AA gives 26 + 1 = 27, so the
// result is column 26, row 2.
std::optional<CellRef> parse_cell_ref(std::string_view ref) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t col = 0;
  std::size_t letters = 0;
  while (i < ref.size()) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    col = col * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    if (++letters > 3) return std::nullopt;
    ++i;
  }
  if (letters == 0) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  std::uint32_t row = 0;
  std::size_t nums = 0;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    row = row * 10 + static_cast<std::uint32_t>(ref[i] - '0');
    if (++nums > 7) return std::nullopt;
    ++i;
  }
  if (nums == 0 || row == 0 || i != ref.size()) return std::nullopt;
  return CellRef{row - 1, col - 1};
}

}  // namespace zarn::documents
