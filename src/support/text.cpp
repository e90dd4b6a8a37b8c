// UTF-8 checks and small text helpers: trimming, blanks, ASCII case.
#include "support/text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zarn {

int sequence_length(std::string_view s, size_t i, char32_t* cp) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // The caller must pass i < s.size(); the lead byte is read unchecked.
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t v;
  // C0 and C1 are left out because they could only start overlong two-byte forms; 80..BF and
  // F5..FF never start a sequence and answer -1.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    v = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    v = b0 & 0x0F;
    // E0 needs a second byte from A0 to refuse overlong three-byte forms; ED stops at 9F so the
    // surrogates D800..DFFF are refused.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    v = b0 & 0x07;
    // F0 needs a second byte from 90 to refuse overlong four-byte forms; F4 stops at 8F so nothing
    // above U+10FFFF passes.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    // Running out or a byte out of range answers -k, the lead plus the k-1 good continuations:
    // "\xE2\x41" answers -1, so the 'A' is read next on its own.
    if (i + k >= s.size()) return -k;
    unsigned char b = byte(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) return -k;
    // Each continuation adds its low six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    v = (v << 6) | (b & 0x3F);
  }
  *cp = v;
  return need + 1;
}

namespace {

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    int n = sequence_length(s, i, &cp);
    // Any invalid subpart fails the whole text; the empty text is valid.
    if (n < 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    int n = sequence_length(s, i, &cp);
    if (n > 0) {
      out.append(s.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      // The negated length skips exactly the invalid subpart, so "\xE2\x82" followed by "A"
      // becomes one U+FFFD and then "A".
      i += static_cast<size_t>(-n);
    }
  }
  return out;
}

std::string_view trim_white_view(std::string_view s) {
  // A sequence that is invalid or not white space stays, like any other text.
  auto white_at = [&](size_t i, size_t* len) {
    char32_t cp = 0xFFFD;
    int n = sequence_length(s, i, &cp);
    *len = static_cast<size_t>(n > 0 ? n : -n);
    return n > 0 && is_white(cp);
  };
  size_t first = 0, len = 0;
  while (first < s.size() && white_at(first, &len)) first += len;
  // Empty or all-white text gives the empty view.
  if (first == s.size()) return {};
  // Only the end is walked: an ASCII byte always stands alone, so a run of
  // other bytes after one is walked forward from its start.
  size_t end = s.size();
  while (end > first) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (!is_white(last)) break;
      --end;
      continue;
    }
    // Decoding can start only at a lead byte, so the walk backs up over the whole run of bytes
    // from 0x80 up to the ASCII byte or first before it, then decodes that run forward.
    size_t start = end - 1;
    while (start > first && static_cast<unsigned char>(s[start - 1]) >= 0x80) --start;
    size_t kept = std::string_view::npos;
    for (size_t i = start; i < end; i += len)
      if (!white_at(i, &len)) kept = i + len;
    // Example "a" then U+3000 (E3 80 80): the only sequence is white, kept stays npos, end moves
    // to 1, then 'a' is not white and the answer is "a".
    if (kept != std::string_view::npos) {
      end = kept;
      break;
    }
    end = start;
  }
  return s.substr(first, end - first);
}

std::string trim_white(std::string_view s) { return std::string(trim_white_view(s)); }

bool is_blank(std::string_view s) { return trim_white(s).empty(); }

std::string first_scalars(std::string_view text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone sets the step, one to four bytes; min keeps the cut inside the text when
    // a last lead byte announces more bytes than remain.
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++count;
  }
  return std::string(text.substr(0, std::min(i, text.size())));
}

std::string visible_controls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned code) {
    out += "\\u00";
    out += kHex[code >> 4];
    out += kHex[code & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      escape(static_cast<unsigned char>(text[++i]));  // U+0080..U+009F
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {
// Only A to Z change, so every byte from 0x80 up is kept and UTF-8 sequences survive.
char lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string ascii_lower(std::string text) {
  for (char& c : text) c = lower_letter(c);
  return text;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_letter(a[i]) != lower_letter(b[i])) return false;
  return true;
}

namespace {

// Unicode's Cc and Cf: nothing of them is drawn as itself.
bool is_hidden(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kFormat[] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
      {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
      {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
      {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  // C0, DEL and C1 first, then the Cf ranges of the table, each checked in turn.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  for (auto [lo, hi] : kFormat)
    if (c >= lo && c <= hi) return true;
  return false;
}

}  // namespace

std::string plain_outside(std::string_view text, std::size_t n) {
  std::string flat;
  flat.reserve(text.size());
  // space marks a pending run of white, written as one ' ' only before the next kept piece and
  // never at the start, so "  a \t b  " gives "a b".
  bool space = false;
  std::size_t count = 0;
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0xFFFD;
    int len = sequence_length(text, i, &cp);
    std::string_view piece = text.substr(i, static_cast<size_t>(len > 0 ? len : -len));
    i += piece.size();
    if (len > 0 && is_white(cp)) {
      space = true;
      continue;
    }
    // A hidden character is dropped without ending a white run: "a ", U+200B, " b" gives "a b".
    if (len > 0 && is_hidden(cp)) continue;
    if (space && !flat.empty()) {
      flat += ' ';
      ++count;
    }
    space = false;
    if (len < 0)
      flat += "\xEF\xBF\xBD";
    else
      flat.append(piece);
    // Enough kept to know it is cut; the rest is never read.
    if (++count > n) break;
  }
  if (count <= n) return flat;
  // Cut to n-1 scalars, trimmed of a space the cut may leave, then "…": with n 5, "abc defgh"
  // keeps "abc de", cuts to "abc " and answers "abc…"; with n 0 any kept text answers "…".
  return trim_white(first_scalars(flat, n > 0 ? n - 1 : 0)) + "\xE2\x80\xA6";
}

std::string quote_outside(std::string_view text, std::size_t n) {
  std::string plain = plain_outside(text, n);
  std::string quoted = "\xE2\x80\x9C";
  quoted.reserve(plain.size() + 8);
  for (size_t i = 0; i < plain.size();) {
    char32_t cp = 0;
    int len = sequence_length(plain, i, &cp);
    size_t size = static_cast<size_t>(len > 0 ? len : -len);
    // Opening double marks (“ „ «) become one single mark and closing ones (" ” ‟ ») the other;
    // plain_outside already replaced invalid bytes, so every sequence here is valid.
    if (cp == U'\u201E' || cp == U'\u201C' || cp == U'\u00AB')
      quoted += "\xE2\x80\x98";
    else if (cp == U'"' || cp == U'\u201D' || cp == U'\u201F' || cp == U'\u00BB')
      quoted += "\xE2\x80\x99";
    else
      quoted.append(plain, i, size);
    i += size;
  }
  return quoted + "\xE2\x80\x9D";
}

}  // namespace zarn
