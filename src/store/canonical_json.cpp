#include "store/canonical_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "support/json.h"
#include "support/text.h"

namespace zarn {

namespace {

// Bytes a string holds as they are: printable ASCII but the quote and backslash.
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

class Scanner {
 public:
  explicit Scanner(std::string_view t) : t_(t) {}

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
      if (escaped) previous_decoded = decode(raw);
      first = false;
      if (!peek(':')) return false;
      ++pos_;
      if (!value(depth + 1)) return false;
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
    size_t plain_start = pos_;
    for (;;) {
      if (pos_ >= t_.size()) return false;
      while (pos_ < t_.size() && kPlainAscii[static_cast<unsigned char>(t_[pos_])]) ++pos_;
      if (pos_ >= t_.size()) return false;
      unsigned char c = static_cast<unsigned char>(t_[pos_]);
      if (c == '"') {
        if (!is_valid_utf8(t_.substr(plain_start, pos_ - plain_start))) return false;
        raw = t_.substr(start, pos_ - start);
        ++pos_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!is_valid_utf8(t_.substr(plain_start, pos_ - plain_start))) return false;
        escaped = true;
        if (pos_ + 1 >= t_.size()) return false;
        char e = t_[pos_ + 1];
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
          pos_ += 2;
        } else if (e == 'u') {
          if (pos_ + 6 > t_.size()) return false;
          std::string_view hex = t_.substr(pos_ + 2, 4);
          if (hex.substr(0, 2) != "00") return false;
          int v = hex_value(hex[2]) * 16 + hex_value(hex[3]);
          if (hex_value(hex[2]) < 0 || hex_value(hex[3]) < 0 || v > 0x1F || v == 0x08 ||
              v == 0x09 || v == 0x0A || v == 0x0C || v == 0x0D)
            return false;
          pos_ += 6;
        } else {
          return false;
        }
        plain_start = pos_;
        continue;
      }
      ++pos_;
    }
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
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u':
          out.push_back(static_cast<char>(hex_value(raw[i + 3]) * 16 + hex_value(raw[i + 4])));
          i += 4;
          break;
        default: out.push_back(e); break;
      }
    }
    return out;
  }

  bool number() {
    size_t start = pos_;
    if (peek('-')) ++pos_;
    if (pos_ >= t_.size() || !digit(t_[pos_])) return false;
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
    if (r.ec != std::errc() || r.ptr != token.data() + token.size() || !std::isfinite(v))
      return false;
    char buf[64];
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, v);
    return std::string_view(buf, static_cast<size_t>(end - buf)) == token;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool peek(char c) const { return pos_ < t_.size() && t_[pos_] == c; }

  std::string_view t_;
  size_t pos_ = 0;
};

}  // namespace

bool is_canonical_json(std::string_view text) { return Scanner(text).document(); }

}  // namespace zarn
