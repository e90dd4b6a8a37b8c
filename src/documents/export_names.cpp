// Naming rules of exports: the file in the exports folder and a workbook's sheets.
#include "documents/export_names.h"

#include <algorithm>

#include "support/text.h"

namespace zarn {

namespace {

// Byte length of the scalar that starts with this lead byte (valid UTF-8).
std::size_t scalar_length(unsigned char lead) {
  // Only the lead byte is read; the input is lossy_utf8 output, so the bytes after it are expected
  // to be continuation bytes.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

bool keeps(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string clean_export_name(std::string_view name) {
  std::string text = lossy_utf8(name);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = scalar_length(static_cast<unsigned char>(text[i]));
    // A multi-byte scalar becomes one "-": "résumé.pdf" gives "r-sum-.pdf".
    out.push_back(n == 1 && keeps(text[i]) ? text[i] : '-');
    i += n;
  }
  return out;
}

std::optional<std::string> export_file_name(std::string_view name) {
  // Checked before cleaning, because front() on an empty cleaned name would read outside the
  // string.
  if (name.empty()) return std::nullopt;
  std::string cleaned = clean_export_name(name);
  // Every cleaned character is one byte, so the limit in bytes is also a limit in characters.
  if (cleaned.front() == '.' || cleaned.size() > kExportNameMax) return std::nullopt;
  return cleaned;
}

std::string sheet_name_for(const json& name, int n) {
  std::string text = name.is_string() ? lossy_utf8(name.get<std::string>()) : std::string();
  for (char& c : text)
    if (c == '/' || c == '\\' || c == '?' || c == '*' || c == '[' || c == ']' || c == ':') c = '-';
  text = trim_white(text);
  // Apostrophes are stripped from both ends after the trim, and a name of only apostrophes becomes
  // empty: "'Q1: sales'" gives "Q1- sales".
  std::size_t first = text.find_first_not_of('\'');
  if (first == std::string::npos) {
    text.clear();
  } else {
    text = text.substr(first, text.find_last_not_of('\'') - first + 1);
  }
  std::size_t cut = 0;
  // Steps over whole scalars until kSheetNameMax are kept, so a long name is cut between scalars,
  // never inside one.
  for (std::size_t count = 0; cut < text.size() && count < kSheetNameMax; ++count)
    cut += scalar_length(static_cast<unsigned char>(text[cut]));
  text.resize(std::min(cut, text.size()));
  // A non-string name, or one left blank by the steps above, falls back to the position: the third
  // sheet is "Sheet 3".
  if (is_blank(text)) return "Sheet " + std::to_string(n);
  return text;
}

}  // namespace zarn
