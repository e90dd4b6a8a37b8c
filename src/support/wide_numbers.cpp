// Numbers beyond a double in lines of the agent tool.
#include "support/wide_numbers.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace zarn {

namespace {

bool in_number(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether a number token out of a double's range lies beyond it rather than
// below it (1e-400 reads as 0, as the reader itself reads it).
bool overflows(std::string_view token) {
  std::size_t e = token.find_first_of("eE");
  std::string_view mantissa = token.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = token.substr(e + 1);
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
  }
  // The power of ten of the first digit that is not zero.
  std::size_t point = mantissa.find('.');
  std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;  // zero
  long long order = point == std::string_view::npos || first < point
                        ? static_cast<long long>(
                              (point == std::string_view::npos ? mantissa.size() : point) - first) -
                              1
                        : -static_cast<long long>(first - point);
  return order + exponent >= 0;
}

// The text with every number token that overflows a double turned into a
// marked text; nullopt when there is none.
std::optional<std::string> mark_wide_numbers(std::string_view text) {
  std::string out;
  bool in_string = false, marked = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size())
        out += text[++i];
      else if (c == '"')
        in_string = false;
      ++i;
      continue;
    }
    if (c == '"') in_string = true;
    if (c != '-' && (c < '0' || c > '9')) {
      out += c;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && in_number(text[end])) ++end;
    std::string token(text.substr(i, end - i));
    double ignored = 0;
    if (std::from_chars(token.data(), token.data() + token.size(), ignored).ec ==
            std::errc::result_out_of_range &&
        overflows(token)) {
      out += '"';
      out += kWideNumberMark;
      out += token;
      out += '"';
      marked = true;
    } else {
      out += token;
    }
    i = end;
  }
  if (!marked) return std::nullopt;
  return out;
}

}  // namespace

json parse_json_keeping_wide_numbers(std::string_view text) {
  json value = parse_json_or_discarded(text);
  if (!value.is_discarded()) return value;
  auto marked = mark_wide_numbers(text);
  return marked ? parse_json_or_discarded(*marked) : value;
}

std::string write_wide_numbers_back(std::string text) {
  const std::string open = "\"" + std::string(kWideNumberMark);
  for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
    std::size_t end = text.find('"', at + open.size());
    if (end == std::string::npos) break;
    std::string token = text.substr(at + open.size(), end - at - open.size());
    if (token.empty() || !std::all_of(token.begin(), token.end(), in_number)) {
      at = end;  // a text that merely starts with the mark
      continue;
    }
    text.replace(at, end + 1 - at, token);
    at += token.size();
  }
  return text;
}

}  // namespace zarn
