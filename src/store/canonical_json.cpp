// Whether a stored JSON text is canonical, so it can go into an answer as it is.
#include "store/canonical_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/json.h"

namespace zarn {

namespace {

// Bytes a string holds as they are: printable ASCII but the quote and backslash.
constexpr auto kPlainAscii = [] {
  // Only bytes 0x20 to 0x7F can be true. Every byte from 0x80 up stays false, so multi-byte UTF-8
  // falls through to utf8_sequence, and control bytes also stop the scan.
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// Walks the text once, left to right, with pos_ as the only cursor. Each method starts at pos_ and
// leaves it just past what it accepted; any false means the whole text is not canonical.
class Scanner {
 public:
  explicit Scanner(std::string_view t, std::optional<std::string>* top_id = nullptr)
      : t_(t), top_id_(top_id) {}

  // Trailing bytes, even one blank or newline, make the text non-canonical.
  bool document() { return value(0) && pos_ == t_.size(); }

 private:
  // `depth` counts the arrays and objects around the value; deeper text goes
  // to the reader, which refuses it.
  bool value(int depth) {
    if (pos_ >= t_.size()) return false;
    switch (t_[pos_]) {
      case '{':
        return depth < kJsonMaxDepth && object(depth);
      case '[':
        return depth < kJsonMaxDepth && array(depth);
      case '"': {
        std::string_view raw;
        bool escaped;
        // A string value is only checked; its raw slice and escape flag matter only for keys.
        return string(raw, escaped);
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool literal(std::string_view word) {
    if (t_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool object(int depth) {
    ++pos_;
    if (peek('}')) return ++pos_, true;
    std::string_view previous;
    std::string previous_decoded;
    bool first = true, previous_escaped = false;
    for (;;) {
      std::string_view raw;
      bool escaped;
      if (!string(raw, escaped)) return false;
      if (!first) {
        // Keys compare as decoded text; escapes are rare, so decode only then.
        bool ascending;
        if (!escaped && !previous_escaped) {
          // Strict less-than also refuses a key that appears twice. When neither key has escapes,
          // the raw bytes order the same as the decoded text.
          ascending = previous < raw;
        } else {
          std::string key = escaped ? decode(raw) : std::string(raw);
          std::string prev = previous_escaped ? previous_decoded : std::string(previous);
          ascending = prev < key;
        }
        if (!ascending) return false;
      }
      previous = raw;
      previous_escaped = escaped;
      // The decoded form is kept only for escaped keys, so the next comparison needs to decode at
      // most the current key.
      if (escaped) previous_decoded = decode(raw);
      first = false;
      if (!peek(':')) return false;
      ++pos_;
      size_t value_at = pos_;
      if (!value(depth + 1)) return false;
      // Captures only the top-level object's unescaped "id" key with a string value. value_at
      // still points at that value's opening quote after value() has moved pos_ past its closing
      // one.
      if (depth == 0 && top_id_ != nullptr && !escaped && raw == "id" && t_[value_at] == '"') {
        // Drops both quotes: a value "ab" starting at 10 leaves pos_ at 14, giving the 2 bytes
        // from 11.
        std::string_view text = t_.substr(value_at + 1, pos_ - value_at - 2);
        *top_id_ = text.find('\\') == std::string_view::npos ? std::string(text) : decode(text);
      }
      if (peek(',')) {
        ++pos_;
        continue;
      }
      if (peek('}')) return ++pos_, true;
      return false;
    }
  }

  bool array(int depth) {
    ++pos_;
    if (peek(']')) return ++pos_, true;
    for (;;) {
      if (!value(depth + 1)) return false;
      if (peek(',')) {
        ++pos_;
        continue;
      }
      if (peek(']')) return ++pos_, true;
      return false;
    }
  }

  // The writer escapes only '"', '\\' and control characters, with the short
  // forms where they exist and lower-case \u00xx otherwise.
  bool string(std::string_view& raw, bool& escaped) {
    if (!peek('"')) return false;
    size_t start = ++pos_;
    escaped = false;
    const char* const begin = t_.data();
    const char* const end = begin + t_.size();
    const char* p = begin + pos_;
    for (;;) {
      p = skip_plain(p, end);
      if (p == end) return false;
      unsigned char c = static_cast<unsigned char>(*p);
      if (c == '"') {
        raw = t_.substr(start, static_cast<size_t>(p - begin) - start);
        pos_ = static_cast<size_t>(p - begin) + 1;
        return true;
      }
      if (c == '\\') {
        escaped = true;
        if (end - p < 2) return false;
        char e = p[1];
        // Each accepted escape is one the writer produces; "\/" or any other letter fails.
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          p += 2;
        } else if (e == 'u') {
          if (end - p < 6) return false;
          if (p[2] != '0' || p[3] != '0') return false;
          int hi = hex_value(p[4]), lo = hex_value(p[5]);
          int v = hi * 16 + lo;
          if (hi < 0 || lo < 0 || v > 0x1F || v == 0x08 || v == 0x09 || v == 0x0A || v == 0x0C ||
              v == 0x0D)
            return false;
          p += 6;
        } else {
          return false;
        }
        continue;
      }
      if (c < 0x20) return false;
      size_t n = utf8_sequence(p, end);
      if (n == 0) return false;
      p += n;
    }
  }

  // The first byte from p on that a string cannot hold as it is: a quote, a
  // backslash, a control character or the start of a multi-byte character.
  static const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    // Sixteen bytes at a time; the scalar loop below finishes a tail shorter than one block.
    while (end - p >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Signed compare: bytes from 0x80 up count as below the space too.
      __m128i stop =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                       _mm_cmplt_epi8(v, space));
      // Each set bit marks a stop byte, so the lowest set bit is the first one.
      if (int mask = _mm_movemask_epi8(stop)) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    while (p < end && kPlainAscii[static_cast<unsigned char>(*p)]) ++p;
    return p;
  }

  // Length of the well-formed UTF-8 sequence at p (no overlong forms, no
  // surrogates, nothing above U+10FFFF), or 0.
  static size_t utf8_sequence(const char* p, const char* end) {
    auto byte = [&](ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
    auto cont = [&](ptrdiff_t i) { return p + i < end && (byte(i) & 0xC0) == 0x80; };
    unsigned char c = byte(0);
    // Leads 0xC0 and 0xC1 only start overlong two-byte forms, so two-byte leads begin at 0xC2.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      if (!cont(1) || !cont(2)) return 0;
      // The second-byte limits refuse overlong forms after 0xE0 and surrogates after 0xED; below,
      // they refuse overlong forms after 0xF0 and code points past U+10FFFF after 0xF4.
      if (c == 0xE0 && byte(1) < 0xA0) return 0;
      if (c == 0xED && byte(1) > 0x9F) return 0;
      return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      if (!cont(1) || !cont(2) || !cont(3)) return 0;
      if (c == 0xF0 && byte(1) < 0x90) return 0;
      if (c == 0xF4 && byte(1) > 0x8F) return 0;
      return 4;
    }
    return 0;
  }

  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // the writer uses lower case only
  }

  static std::string decode(std::string_view raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        out.push_back(raw[i]);
        continue;
      }
      char e = raw[++i];
      switch (e) {
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u':
          out.push_back(static_cast<char>(hex_value(raw[i + 3]) * 16 + hex_value(raw[i + 4])));
          i += 4;
          break;
        default:
          out.push_back(e);
          break;
      }
    }
    return out;
  }

  bool number() {
    size_t start = pos_;
    if (peek('-')) ++pos_;
    if (pos_ >= t_.size() || !digit(t_[pos_])) return false;
    // A leading zero ends the integer part: "01" stops after "0", and the leftover "1" then fails
    // at the caller.
    if (t_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < t_.size() && digit(t_[pos_])) ++pos_;
    }
    bool is_float = false;
    if (peek('.')) {
      is_float = true;
      ++pos_;
      size_t d = pos_;
      while (pos_ < t_.size() && digit(t_[pos_])) ++pos_;
      if (pos_ == d) return false;
    }
    if (peek('e') || peek('E')) {
      is_float = true;
      ++pos_;
      if (peek('+') || peek('-')) ++pos_;
      size_t d = pos_;
      while (pos_ < t_.size() && digit(t_[pos_])) ++pos_;
      if (pos_ == d) return false;
    }
    std::string_view token = t_.substr(start, pos_ - start);
    if (!is_float) {
      // Integers must fit 64 bits, signed for negatives and unsigned otherwise; from_chars gives a
      // range error for anything larger. "-0" is refused outright.
      if (token == "-0") return false;
      if (token[0] == '-') {
        std::int64_t v;
        auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        return r.ec == std::errc() && r.ptr == token.data() + token.size();
      }
      std::uint64_t v;
      auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      return r.ec == std::errc() && r.ptr == token.data() + token.size();
    }
    double v;
    auto r = std::from_chars(token.data(), token.data() + token.size(), v);
    // A range error from an extreme exponent, or a non-finite value, refuses the number.
    if (r.ec != std::errc() || r.ptr != token.data() + token.size() || !std::isfinite(v))
      return false;
    char buf[64];
    // The float passes only if the writer's own formatting reproduces the token byte for byte:
    // "1.50" reads as 1.5 and prints as "1.5", so it fails.
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    return std::string_view(buf, static_cast<size_t>(end - buf)) == token;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool peek(char c) const { return pos_ < t_.size() && t_[pos_] == c; }

  std::string_view t_;
  std::optional<std::string>* top_id_;
  size_t pos_ = 0;
};

}  // namespace

bool is_canonical_json(std::string_view text) { return Scanner(text).document(); }

// top_id is cleared on entry and again on failure, so a caller never sees an id picked up from a
// text that was then rejected.
bool is_canonical_json(std::string_view text, std::optional<std::string>& top_id) {
  top_id.reset();
  bool canonical = Scanner(text, &top_id).document();
  if (!canonical) top_id.reset();
  return canonical;
}

}  // namespace zarn
