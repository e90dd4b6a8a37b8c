// Large answers reach the page as ASCII JSON text.
#include "shell/ascii_json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zarn::shell {

namespace {

// The code point of the UTF-8 sequence at `at`, and its length; none when the
// bytes there are not a well-formed sequence.
std::optional<std::pair<std::uint32_t, size_t>> code_point_at(const std::string& text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
  std::uint32_t point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (byte(at + i) & 0x3F);
  }
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
    return std::nullopt;
  return std::pair{point, length};
}

void append_escape(std::string& out, std::uint32_t unit) {
  static const char* hex = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 15]);
}

}  // namespace

void escape_beyond_ascii(std::string& json_text) {
  auto is_beyond = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  size_t beyond = static_cast<size_t>(std::count_if(json_text.begin(), json_text.end(), is_beyond));
  // Each such byte grows to at most three; two bytes a character for the whole text is the other
  // cost.
  if (beyond == 0 || beyond > json_text.size() / 4) return;
  std::string out;
  out.reserve(json_text.size() + 2 * beyond);
  for (size_t at = 0; at < json_text.size();) {
    auto run_end = std::find_if(json_text.begin() + static_cast<std::ptrdiff_t>(at),
                                json_text.end(), is_beyond);
    size_t next = static_cast<size_t>(run_end - json_text.begin());
    out.append(json_text, at, next - at);
    at = next;
    if (at == json_text.size()) break;
    auto point = code_point_at(json_text, at);
    if (!point) return;  // not UTF-8: left for the page to refuse as before
    auto [value, length] = *point;
    if (value >= 0x10000) {
      value -= 0x10000;
      append_escape(out, 0xD800 + (value >> 10));
      append_escape(out, 0xDC00 + (value & 0x3FF));
    } else {
      append_escape(out, value);
    }
    at += length;
  }
  json_text = std::move(out);
}

}  // namespace zarn::shell
