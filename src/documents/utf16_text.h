#pragma once
// UTF-16LE and Latin-1 code units appended as UTF-8, for the binary formats.
#include <string>
#include <string_view>

namespace zarn::documents {

// Appends UTF-16LE code units as UTF-8; an unpaired surrogate becomes U+FFFD.
void append_utf16le(std::string& out, std::string_view units);
// Appends one code point as UTF-8.
void append_code_point(std::string& out, char32_t cp);
// Appends 8-bit characters that stand for U+0000..U+00FF (BIFF8's compressed form).
void append_latin1(std::string& out, std::string_view bytes);

}  // namespace zarn::documents
