#pragma once
// Spreadsheet number formats: which of them show a date or time, so a serial
// number is shown as the date it stands for.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarn::documents {

// Whether a built-in number format id shows a date or time.
bool is_date_format_id(std::uint32_t id);
// Whether a format code shows a date or time: y, m, d, h or s outside quotes,
// brackets and escaped characters.
bool is_date_format_code(std::string_view code);

// Which cell formats show dates: built-in ids plus custom codes by id.
class DateStyles {
 public:
  void add_format(std::uint32_t id, std::string_view code);
  // Appends one cell format (an index into the format list) using format `id`.
  void add_style(std::uint32_t format_id);
  bool is_date(std::uint64_t style) const {
    return style < style_is_date_.size() && style_is_date_[style];
  }

 private:
  std::unordered_map<std::uint32_t, bool> custom_;
  std::vector<bool> style_is_date_;
};

}  // namespace zarn::documents
