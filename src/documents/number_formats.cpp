// Spreadsheet number formats: which show a date or time.
#include "documents/number_formats.h"

namespace zarn::documents {

// Only ids inside these four ranges count as dates; every other id does not.
bool is_date_format_id(std::uint32_t id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
         (id >= 50 && id <= 58);
}

// The first unquoted, unescaped y, m, d, h or s outside brackets decides. "[Red]0.00" and
// "General" give false, and "[h]:mm" gives true through its m.
bool is_date_format_code(std::string_view code) {
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    switch (c) {
      case '"':
        quoted = true;
        break;
      case '\\':
      case '_':
      case '*':
        ++i;  // the next character is shown or padded, never a code
        break;
      case '[': {
        auto close = code.find(']', i);
        // An unclosed bracket ends the scan with false.
        if (close == std::string_view::npos) return false;
        i = close;
        break;
      }
      case 'y':
      case 'Y':
      case 'm':
      case 'M':
      case 'd':
      case 'D':
      case 'h':
      case 'H':
      case 's':
      case 'S':
        return true;
      default:
        break;
    }
  }
  return false;
}

void DateStyles::add_format(std::uint32_t id, std::string_view code) {
  // A later format with the same id replaces the earlier result.
  custom_[id] = is_date_format_code(code);
}

void DateStyles::add_style(std::uint32_t format_id) {
  auto it = custom_.find(format_id);
  // Styles must be added in file order, because `is_date` looks them up by position. A custom code
  // recorded for the id wins over the built-in ranges.
  style_is_date_.push_back(it != custom_.end() ? it->second : is_date_format_id(format_id));
}

}  // namespace zarn::documents
