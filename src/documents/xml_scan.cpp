// A fast path for the plain XML that spreadsheet writers emit.
#include "documents/xml_scan.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "documents/read_limits.h"
#include "documents/utf16_text.h"
#include "support/text.h"

namespace zarn::documents {

namespace {

// Thrown inside the scanner when the part needs the full parser.
struct NeedsFullParser {};

constexpr std::size_t kTokenLimit = 1 << 20;
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes of names: 1 may start one, 2 may only follow.
const std::array<std::uint8_t, 256> kNameBytes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = 1;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = 1;
  t['_'] = 1;
  for (int c = '0'; c <= '9'; ++c) t[c] = 2;
  t['-'] = t['.'] = t[':'] = 2;
  return t;
}();
bool is_name_start(char c) { return kNameBytes[static_cast<unsigned char>(c)] == 1; }
bool is_name_char(char c) { return kNameBytes[static_cast<unsigned char>(c)] != 0; }

// Bytes that text and attribute values cannot copy as they stand.
const std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['&'] = t['<'] = t['>'] = t[']'] = true;
  return t;
}();

// The first `c` at or after `from`, for the short distances inside markup,
// where a library call costs more than the walk.
std::size_t find_near(std::string_view s, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] == c) return i;
  return std::string_view::npos;
}

bool is_xml_char(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the well-formed UTF-8 sequence of an XML character at s[0];
// anything else needs the full parser.
std::size_t utf8_length(std::string_view s) {
  char32_t cp = 0;
  const int n = sequence_length(s, 0, &cp);
  if (n < 0 || !is_xml_char(cp)) throw NeedsFullParser{};
  return static_cast<std::size_t>(n);
}

// "&...;" at s[0]: appends what it stands for and gives its length.
std::size_t decode_reference(std::string_view s, std::string& out) {
  const auto semi = s.find(';', 1);
  if (semi == std::string_view::npos || semi > 12) throw NeedsFullParser{};
  const std::string_view name = s.substr(1, semi - 1);
  if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "amp") {
    out += '&';
  } else if (name == "quot") {
    out += '"';
  } else if (name == "apos") {
    out += '\'';
  } else if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) throw NeedsFullParser{};
    std::uint32_t cp = 0;
    for (char d : digits) {
      std::uint32_t v;
      if (d >= '0' && d <= '9') {
        v = static_cast<std::uint32_t>(d - '0');
      } else if (hex && d >= 'a' && d <= 'f') {
        v = static_cast<std::uint32_t>(d - 'a' + 10);
      } else if (hex && d >= 'A' && d <= 'F') {
        v = static_cast<std::uint32_t>(d - 'A' + 10);
      } else {
        throw NeedsFullParser{};
      }
      cp = cp * (hex ? 16 : 10) + v;
    }
    if (!is_xml_char(cp)) throw NeedsFullParser{};
    append_code_point(out, cp);
  } else {
    throw NeedsFullParser{};  // an entity only a DTD could declare
  }
  return semi + 1;
}

// Character data or an attribute value as expat reports it: references
// decoded, line ends as "\n", and in attribute values white space as " ".
// Gives the text itself when nothing in it needs changing.
std::string_view decode_text(std::string_view raw, bool attribute, std::string& scratch) {
  std::size_t i = 0;
  while (i < raw.size() && !kSpecial[static_cast<unsigned char>(raw[i])]) ++i;
  if (i == raw.size()) return raw;
  scratch.assign(raw.data(), i);
  while (i < raw.size()) {
    const char c = raw[i];
    const auto u = static_cast<unsigned char>(c);
    if (!kSpecial[u]) {
      scratch += c;
      ++i;
    } else if (c == '&') {
      i += decode_reference(raw.substr(i), scratch);
    } else if (u >= 0x80) {
      const std::size_t n = utf8_length(raw.substr(i));
      scratch.append(raw.data() + i, n);
      i += n;
    } else if (c == '\r') {
      scratch += attribute ? ' ' : '\n';
      i += (i + 1 < raw.size() && raw[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\n' || c == '\t') {
      scratch += attribute ? ' ' : c;
      ++i;
    } else if (c == '>' || c == ']') {
      if (!attribute && raw.substr(i, 3) == "]]>") throw NeedsFullParser{};
      scratch += c;
      ++i;
    } else {
      throw NeedsFullParser{};  // '<' in a value, or a control character
    }
  }
  return scratch;
}

struct Binding {
  std::string prefix;  // "" for the default namespace
  std::string uri;
};

struct OpenElement {
  std::size_t name_at;   // where its qualified name starts in the scanner's names
  std::ptrdiff_t ns;     // the binding that names its namespace, or one of the two below
  std::size_t local_at;  // where the local part starts in the qualified name
  std::size_t bindings;  // bindings in force outside this element
};
constexpr std::ptrdiff_t kNoNamespace = -1, kXmlPrefix = -2;

class Scanner {
 public:
  explicit Scanner(XmlHandler& handler, limits::ItemBudget* items = nullptr)
      : handler_(handler), items_(items) {}

  void feed(std::string_view piece) {
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    buf_.append(piece);
    scan(false);
  }

  void finish() {
    scan(true);
    if (pos_ != buf_.size() || !done_) throw NeedsFullParser{};
  }

 private:
  // Takes every whole token in the buffer; at the end, a piece of one is an error.
  void scan(bool last) {
    if (!begun_) {
      if (buf_.size() < 3 && !last) return;
      if (buf_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;  // a byte order mark
      begun_ = true;
    }
    while (pos_ < buf_.size()) {
      const std::string_view rest = std::string_view(buf_).substr(pos_);
      std::size_t used;
      if (rest[0] == '<') {
        used = tag(rest);
      } else {
        const auto lt = rest.find('<');
        if (lt == std::string_view::npos && !last) {
          used = 0;
        } else {
          used = lt == std::string_view::npos ? rest.size() : lt;
          text(rest.substr(0, used));
        }
      }
      if (used == 0) {
        if (last || rest.size() > kTokenLimit) throw NeedsFullParser{};
        return;
      }
      pos_ += used;
    }
  }

  void text(std::string_view raw) {
    if (stack_.empty()) {
      // Outside the root only white space.
      for (char c : raw)
        if (!is_space(c)) throw NeedsFullParser{};
      seen_any_ = true;
      return;
    }
    const std::string_view decoded = decode_text(raw, false, scratch_);
    if (!decoded.empty()) handler_.text(decoded);
  }

  // One tag at rest[0] == '<'; 0 when it is not all in the buffer yet.
  std::size_t tag(std::string_view rest) {
    if (rest.size() < 2) return 0;
    if (rest[1] == '/') return end_tag(rest);
    if (rest[1] == '?') return declaration(rest);
    if (rest[1] == '!') throw NeedsFullParser{};  // comment, CDATA or DTD
    return start_tag(rest);
  }

  std::size_t name_at(std::string_view s, std::size_t i) const {
    if (i >= s.size()) return 0;
    if (!is_name_start(s[i])) throw NeedsFullParser{};
    std::size_t j = i + 1;
    while (j < s.size() && is_name_char(s[j])) ++j;
    return j - i;
  }

  std::size_t skip_space(std::string_view s, std::size_t i) const {
    while (i < s.size() && is_space(s[i])) ++i;
    return i;
  }

  // Splits a qualified name; more than one colon, or an empty side, is left to expat.
  static std::pair<std::string_view, std::string_view> split(std::string_view qname) {
    const auto colon = find_near(qname, ':');
    if (colon == std::string_view::npos) return {{}, qname};
    if (colon == 0 || colon + 1 == qname.size() ||
        find_near(qname, ':', colon + 1) != std::string_view::npos)
      throw NeedsFullParser{};
    return {qname.substr(0, colon), qname.substr(colon + 1)};
  }

  std::ptrdiff_t lookup(std::string_view prefix) const {
    for (auto k = static_cast<std::ptrdiff_t>(bindings_.size()) - 1; k >= 0; --k)
      if (bindings_[static_cast<std::size_t>(k)].prefix == prefix) return k;
    return kNoNamespace;
  }

  std::string_view namespace_of(std::ptrdiff_t binding) const {
    if (binding == kXmlPrefix) return kXmlNamespace;
    if (binding == kNoNamespace) return {};
    return bindings_[static_cast<std::size_t>(binding)].uri;
  }

  std::size_t declaration(std::string_view rest) {
    // Only the XML declaration, and only as the very first thing.
    const auto close = rest.find("?>");
    if (close == std::string_view::npos) return 0;
    if (seen_any_ || started_) throw NeedsFullParser{};
    const std::string_view body = rest.substr(2, close - 2);
    if (body.substr(0, 4) != "xml ") throw NeedsFullParser{};
    // version="1.0", then encoding UTF-8 and standalone yes/no where given.
    std::size_t i = skip_space(body, 3);
    int step = 0;
    while (i < body.size()) {
      const std::size_t n = name_at(body, i);
      const std::string_view key = body.substr(i, n);
      i = skip_space(body, i + n);
      if (i >= body.size() || body[i] != '=') throw NeedsFullParser{};
      i = skip_space(body, i + 1);
      if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) throw NeedsFullParser{};
      const auto end = body.find(body[i], i + 1);
      if (end == std::string_view::npos) throw NeedsFullParser{};
      const std::string_view value = body.substr(i + 1, end - i - 1);
      if (step == 0 && key == "version" && value == "1.0") {
        step = 1;
      } else if (step == 1 && key == "encoding" && (value == "UTF-8" || value == "utf-8")) {
        step = 2;
      } else if (step >= 1 && step <= 2 && key == "standalone" &&
                 (value == "yes" || value == "no")) {
        step = 3;
      } else {
        throw NeedsFullParser{};
      }
      const std::size_t after = end + 1;
      i = skip_space(body, after);
      if (i < body.size() && i == after) throw NeedsFullParser{};  // pairs apart by white space
    }
    if (step == 0) throw NeedsFullParser{};
    seen_any_ = true;
    return close + 2;
  }

  std::size_t end_tag(std::string_view rest) {
    const auto gt = find_near(rest, '>');
    if (gt == std::string_view::npos) return 0;
    if (stack_.empty()) throw NeedsFullParser{};
    const std::size_t n = name_at(rest, 2);
    const std::string_view qname = rest.substr(2, n);
    if (skip_space(rest, 2 + n) != gt) throw NeedsFullParser{};
    if (!same_name(qname, std::string_view(names_).substr(stack_.back().name_at)))
      throw NeedsFullParser{};
    close_element();
    return gt + 1;
  }

  void close_element() {
    const OpenElement& open = stack_.back();
    handler_.end(XmlName{namespace_of(open.ns),
                         std::string_view(names_).substr(open.name_at + open.local_at)});
    bindings_.resize(open.bindings);
    names_.resize(open.name_at);
    stack_.pop_back();
    if (stack_.empty()) done_ = true;
  }

  std::size_t start_tag(std::string_view rest) {
    if (done_) throw NeedsFullParser{};  // a second root
    std::size_t n = name_at(rest, 1);
    const std::string_view qname = rest.substr(1, n);
    std::size_t i = 1 + n;
    raw_.clear();
    values_.clear();
    bool empty = false;
    for (;;) {
      const std::size_t before = i;
      i = skip_space(rest, i);
      if (i >= rest.size()) return 0;
      if (rest[i] == '>') break;
      if (rest[i] == '/') {
        if (i + 1 >= rest.size()) return 0;
        if (rest[i + 1] != '>') throw NeedsFullParser{};
        empty = true;
        ++i;
        break;
      }
      if (i == before) throw NeedsFullParser{};  // attributes stand apart
      n = name_at(rest, i);
      const std::string_view key = rest.substr(i, n);
      i = skip_space(rest, i + n);
      if (i >= rest.size()) return 0;
      if (rest[i] != '=') throw NeedsFullParser{};
      i = skip_space(rest, i + 1);
      if (i >= rest.size()) return 0;
      if (rest[i] != '"' && rest[i] != '\'') throw NeedsFullParser{};
      const auto close = find_near(rest, rest[i], i + 1);
      if (close == std::string_view::npos) return 0;
      raw_.push_back({key, rest.substr(i + 1, close - i - 1)});
      i = close + 1;
    }
    open_element(qname);
    if (empty) close_element();
    return i + 1;
  }

  // The binding a prefix names here; no prefix on an attribute names none.
  std::ptrdiff_t resolve(std::string_view prefix, bool element) const {
    if (prefix == "xml") return kXmlPrefix;
    if (prefix == "xmlns") throw NeedsFullParser{};
    if (prefix.empty() && !element) return kNoNamespace;
    const std::ptrdiff_t binding = lookup(prefix);
    if (binding == kNoNamespace && !prefix.empty()) throw NeedsFullParser{};  // an unbound prefix
    return binding;
  }

  void open_element(std::string_view qname) {
    const std::size_t outer = bindings_.size();
    for (std::size_t k = 0; k < raw_.size(); ++k)
      for (std::size_t j = 0; j < k; ++j)
        if (same_name(raw_[j].first, raw_[k].first)) throw NeedsFullParser{};
    // Values that need no decoding are views into the buffer; the rest are decoded into
    // one string, which never grows past what is reserved (decoding only shortens), so
    // views into it stay put.
    std::size_t raw_size = 0;
    for (const auto& [key, raw] : raw_) raw_size += raw.size();
    values_.clear();
    values_.reserve(raw_size);
    decoded_.clear();
    for (const auto& [key, raw] : raw_) {
      const std::string_view d = decode_text(raw, true, scratch_);
      if (d.data() == raw.data()) {
        decoded_.push_back(raw);
      } else {
        const std::size_t at = values_.size();
        values_.append(d);
        decoded_.push_back(std::string_view(values_).substr(at));
      }
    }
    const auto value_of = [&](std::size_t k) { return decoded_[k]; };
    // Namespace declarations hold for the element's own names too.
    for (std::size_t k = 0; k < raw_.size(); ++k) {
      const std::string_view key = raw_[k].first, value = value_of(k);
      if (key[0] != 'x') continue;
      const bool is_default = key == "xmlns";
      if (!is_default && key.substr(0, 6) != "xmlns:") continue;
      const std::string_view prefix = is_default ? std::string_view() : key.substr(6);
      if (!is_default && (prefix.empty() || prefix.find(':') != std::string_view::npos ||
                          value.empty() || prefix == "xml" || prefix == "xmlns"))
        throw NeedsFullParser{};
      if (value == kXmlNamespace || value == "http://www.w3.org/2000/xmlns/")
        throw NeedsFullParser{};
      bindings_.push_back({std::string(prefix), std::string(value)});
    }
    attributes_.clear();
    bool prefixed = false;
    for (std::size_t k = 0; k < raw_.size(); ++k) {
      const std::string_view key = raw_[k].first;
      if (key[0] == 'x' && (key == "xmlns" || key.substr(0, 6) == "xmlns:")) continue;
      const auto [prefix, local] = split(key);
      const std::string_view ns = namespace_of(resolve(prefix, false));
      prefixed = prefixed || !prefix.empty();
      // Without prefixes the names are the keys, already found distinct.
      if (prefixed)
        for (const auto& other : attributes_)
          if (same_name(other.name.local, local) && other.name.ns == ns) throw NeedsFullParser{};
      attributes_.push_back({XmlName{ns, local}, value_of(k)});
    }
    const auto [prefix, local] = split(qname);
    const std::ptrdiff_t ns = resolve(prefix, true);
    started_ = true;
    // The open elements' names live end to end in one string: names are
    // short, so a byte loop copies them for less than a call would.
    const std::size_t name_at = names_.size();
    for (char c : qname) names_.push_back(c);
    stack_.push_back({name_at, ns, qname.size() - local.size(), outer});
    limits::check_xml_depth(stack_.size());
    if (items_ != nullptr) items_->take();
    handler_.start(XmlName{namespace_of(ns),
                           std::string_view(names_).substr(name_at + qname.size() - local.size())},
                   XmlAttributes(attributes_.data(), attributes_.size()));
  }

  XmlHandler& handler_;
  limits::ItemBudget* items_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool begun_ = false;     // a byte order mark has been looked for
  bool started_ = false;   // the root has opened
  bool done_ = false;      // the root has closed
  bool seen_any_ = false;  // something came before the root
  std::vector<OpenElement> stack_;
  std::string names_;  // the open elements' qualified names, outermost first
  std::vector<Binding> bindings_;
  std::vector<std::pair<std::string_view, std::string_view>> raw_;
  std::vector<XmlAttribute> attributes_;
  std::string values_;
  std::vector<std::string_view> decoded_;  // each attribute's value
  std::string scratch_;
};

}  // namespace

bool scan_plain_xml(std::string_view text, XmlHandler& handler, std::size_t slice) {
  try {
    Scanner scanner(handler);
    for (std::size_t at = 0; at < text.size(); at += slice) scanner.feed(text.substr(at, slice));
    scanner.finish();
    return true;
  } catch (const NeedsFullParser&) {
    return false;
  }
}

bool scan_plain_xml_entry(ZipArchive& zip, std::uint64_t index, XmlHandler& handler) {
  // The full parser counts the part's items again from where this began.
  const limits::ItemBudget before = zip.items();
  try {
    Scanner scanner(handler, &zip.items());
    zip.stream(index, [&](std::string_view piece) { scanner.feed(piece); });
    scanner.finish();
    return true;
  } catch (const NeedsFullParser&) {
    zip.items() = before;
    return false;
  }
}

}  // namespace zarn::documents
