#pragma once
// Lines of the agent tool may hold numbers beyond a double, which the JSON
// reader refuses. Each such number is read as a text of kWideNumberMark and
// its own digits, so that it is no number to any reader, and
// write_wide_numbers_back puts it back as it came.
#include <string>
#include <string_view>

#include "support/json.h"

namespace zarn {

inline constexpr std::string_view kWideNumberMark = "\xEF\xB7\x90";  // U+FDD0, a noncharacter

// As parse_json_or_discarded, with numbers beyond a double kept as marked texts.
json parse_json_keeping_wide_numbers(std::string_view text);
// JSON text with every marked text written as the number it was.
std::string write_wide_numbers_back(std::string text);

}  // namespace zarn
