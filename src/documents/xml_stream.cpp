// Streams an XML entry of a zip to a handler.
#include "documents/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "documents/read_failure.h"
#include "documents/read_limits.h"

namespace zarn::documents {

namespace {
constexpr char kSeparator = '\x01';  // never part of a namespace name
XML_Parser as_parser(void* p) { return static_cast<XML_Parser>(p); }
}  // namespace

// Expat joins a namespaced name as URI, separator, local part; cutting at the last separator
// splits it back, and a name with no separator has an empty namespace and is all local part.
XmlName XmlName::of(const char* expat_name) {
  std::string_view all(expat_name);
  auto cut = all.rfind(kSeparator);
  if (cut == std::string_view::npos) return {{}, all};
  return {all.substr(0, cut), all.substr(cut + 1)};
}

// The first attribute whose local part matches, whatever its namespace.
std::optional<std::string_view> XmlAttributes::get(std::string_view local) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (same_name(list_[i].name.local, local)) return list_[i].value;
  }
  return std::nullopt;
}

// The namespace need only end with `ns_suffix`: a namespace "a/b/rel" matches the suffix "/rel",
// and an empty suffix matches any namespace.
std::optional<std::string_view> XmlAttributes::get(std::string_view ns_suffix,
                                                   std::string_view local) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const XmlName& n = list_[i].name;
    if (n.local == local && n.ns.size() >= ns_suffix.size() &&
        n.ns.substr(n.ns.size() - ns_suffix.size()) == ns_suffix)
      return list_[i].value;
  }
  return std::nullopt;
}

XmlParser::XmlParser(XmlHandler& handler, limits::ItemBudget* items)
    : handler_(handler), items_(items) {
  // No encoding is forced, so expat takes it from the document; names then arrive joined by
  // kSeparator.
  parser_ = XML_ParserCreateNS(nullptr, kSeparator);
  if (parser_ == nullptr) throw ReadFailure("there was not enough memory");
  // The static callbacks find this object through the user data, which is why it can be neither
  // copied nor moved.
  XML_SetUserData(as_parser(parser_), this);
  XML_SetElementHandler(as_parser(parser_), on_start, on_end);
  XML_SetCharacterDataHandler(as_parser(parser_), on_text);
  XML_SetStartDoctypeDeclHandler(as_parser(parser_), on_doctype);
}

XmlParser::~XmlParser() { XML_ParserFree(as_parser(parser_)); }

// Exceptions must not cross expat's C frames, so callbacks park the first one here and stop the
// parser for good; feed() rethrows it once XML_Parse returns.
void XmlParser::fail(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  XML_StopParser(as_parser(parser_), XML_FALSE);
}

// Expat gives -1 where it has no position, and that is skipped here.
void XmlParser::saw_event() {
  const XML_Index at = XML_GetCurrentByteIndex(as_parser(parser_));
  if (at > 0) last_event_ = static_cast<std::uint64_t>(at);
}

void XmlParser::on_start(void* self, const char* name, const char** attributes) {
  auto* p = static_cast<XmlParser*>(self);
  try {
    p->saw_event();
    // The depth is checked before the handler hears of the element, so an element past the limit
    // is never reported.
    limits::check_xml_depth(++p->depth_);
    if (p->items_ != nullptr) p->items_->take();
    auto& list = p->attributes_;
    list.clear();
    // Expat lists attributes as name, value pairs ended by a null name.
    for (const char** a = attributes; *a != nullptr; a += 2)
      list.push_back({XmlName::of(a[0]), std::string_view(a[1])});
    p->handler_.start(XmlName::of(name), XmlAttributes(list.data(), list.size()));
  } catch (...) {
    p->fail(std::current_exception());
  }
}

void XmlParser::on_end(void* self, const char* name) {
  auto* p = static_cast<XmlParser*>(self);
  try {
    p->saw_event();
    --p->depth_;
    p->handler_.end(XmlName::of(name));
  } catch (...) {
    p->fail(std::current_exception());
  }
}

void XmlParser::on_text(void* self, const char* chars, int length) {
  auto* p = static_cast<XmlParser*>(self);
  try {
    p->saw_event();
    p->handler_.text(std::string_view(chars, static_cast<std::size_t>(length)));
  } catch (...) {
    p->fail(std::current_exception());
  }
}

// Any DOCTYPE is refused as it begins, before its internal subset is read.
void XmlParser::on_doctype(void* self, const char*, const char*, const char*, int) {
  auto* p = static_cast<XmlParser*>(self);
  p->fail(std::make_exception_ptr(ReadFailure("a part of it declares a document type")));
}

void XmlParser::feed(std::string_view piece, bool last) {
  // Large pieces go in slices: expat takes an int length, and the stretch
  // check below is made between slices.
  constexpr std::size_t kSlice = 1 << 20;
  // A do-while, so the closing empty piece still reaches XML_Parse as final and expat can report
  // an unclosed document.
  do {
    std::size_t n = std::min(piece.size(), kSlice);
    // Only the last slice of the last piece is final: a final piece of 2.5 MiB goes as 1 MiB, 1
    // MiB, then 0.5 MiB marked final.
    bool final_slice = last && n == piece.size();
    auto status = XML_Parse(as_parser(parser_), piece.data(), static_cast<int>(n),
                            final_slice ? XML_TRUE : XML_FALSE);
    // Checked before the status, since a parser stopped by fail() also reports an error; the
    // handler's own exception wins.
    if (error_) std::rethrow_exception(error_);
    if (status != XML_STATUS_OK) throw ReadFailure("a part of it is damaged XML");
    fed_ += n;
    // The bytes fed since the latest event began; too many means expat is holding a stretch that
    // yields nothing.
    if (fed_ - last_event_ > limits::kXmlToken) throw limits::xml_token_too_long();
    piece.remove_prefix(n);
  } while (!piece.empty());
}

void parse_xml_entry(ZipArchive& zip, std::uint64_t index, XmlHandler& handler) {
  XmlParser parser(handler, &zip.items());
  zip.stream(index, [&](std::string_view piece) { parser.feed(piece, false); });
  // The empty final piece ends the document.
  parser.feed({}, true);
}

}  // namespace zarn::documents
