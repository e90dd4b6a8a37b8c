#pragma once
// UTF-8 checks and small text helpers: trimming, blanks, ASCII case.
#include <string>
#include <string_view>

namespace zarn {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);
// The length of the valid sequence starting at i, with its code point in *cp, or
// the length of the maximal invalid subpart (at least 1) negated.
int sequence_length(std::string_view s, size_t i, char32_t* cp);
// Decodes child output: each maximal invalid subpart becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);
// Trims Unicode White_Space from both ends (U+FEFF is not white space).
std::string trim_white(std::string_view text);
// The same as a view into the text; only its two ends are read.
std::string_view trim_white_view(std::string_view text);
bool is_blank(std::string_view text);
// ASCII letters only: for protocol words, extensions and markers, never for user text.
std::string ascii_lower(std::string text);
bool ascii_iequal(std::string_view a, std::string_view b);
// The first n Unicode scalar values of UTF-8 text, never cut inside one.
std::string first_scalars(std::string_view text, std::size_t n);
// Text from outside (an agent, an invite, a file) as it may stand inside the
// app's own words: controls and format characters (bidi controls and marks,
// zero-width and tag characters, the soft hyphen) taken out, white space
// folded to one space and trimmed, and cut to n scalars ending in "…".
std::string plain_outside(std::string_view text, std::size_t n);
// The same set apart as a quotation: between “ ” with its own double quotes
// made single, so it cannot close the quotation and read as the app's words.
std::string quote_outside(std::string_view text, std::size_t n);
// The text with every control character (C0, DEL, C1) written as \u00XX, so
// that a quoted value shows whole and nothing in it acts on the display.
std::string visible_controls(std::string_view text);

}  // namespace zarn
