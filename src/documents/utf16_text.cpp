// UTF-16LE code units appended as UTF-8.
#include "documents/utf16_text.h"

#include <cstdint>

namespace zarn::documents {

// Writes one to four bytes according to the code point's range: U+00E9 gives C3 A9, and U+1F600
// gives four bytes.
void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A trailing odd byte is ignored. A high surrogate followed by a low one is combined: D83D DE00
// gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, and both units are consumed.
void append_utf16le(std::string& out, std::string_view units) {
  const std::size_t n = units.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                 static_cast<unsigned char>(units[2 * i + 1]) << 8);
  };
  for (std::size_t i = 0; i < n; ++i) {
    char16_t u = unit(i);
    // ASCII units skip the general encoder.
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 &&
               unit(i + 1) <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                    (static_cast<char32_t>(unit(i + 1)) - 0xDC00);
      append_code_point(out, cp);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      append_code_point(out, 0xFFFD);
    } else {
      append_code_point(out, u);
    }
  }
}

// Each byte is its own code point, so bytes from 0x80 up become two UTF-8 bytes.
void append_latin1(std::string& out, std::string_view bytes) {
  for (char c : bytes) append_code_point(out, static_cast<unsigned char>(c));
}

}  // namespace zarn::documents
