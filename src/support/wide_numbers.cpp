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

// The text with every number token that overflows a double turned into a
// marked text; nullopt when there is none.
std::optional<std::string> mark_wide_numbers(std::string_view text) {
  std::string out;
  bool in_string = false, marked = false;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < text.size()) out += text[++i];
      else if (c == '"') in_string = false;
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
        std::errc::result_out_of_range) {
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
