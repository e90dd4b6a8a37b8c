#pragma once
// Streams an XML entry of a zip to a handler, element by element, so a large
// part is never held whole.
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "documents/zip_archive.h"

namespace zarn::documents {

// Equality for the short names of markup: a byte loop costs less than a call.
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// An element or attribute name split into its namespace and local part.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  static XmlName of(const char* expat_name);
};

struct XmlAttribute {
  XmlName name;
  std::string_view value;
};

// An element's attributes, looked up by local name (and, where two
// vocabularies share one, by namespace too).
class XmlAttributes {
 public:
  XmlAttributes(const XmlAttribute* list, std::size_t count) : list_(list), count_(count) {}
  std::optional<std::string_view> get(std::string_view local) const;
  std::optional<std::string_view> get(std::string_view ns_suffix, std::string_view local) const;

 private:
  const XmlAttribute* list_;
  std::size_t count_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(const XmlName& name, const XmlAttributes& attributes) = 0;
  virtual void end(const XmlName& name) = 0;
  virtual void text(std::string_view chars) = 0;
};

// Streams XML text through expat into a handler. Documents with a DOCTYPE
// are refused: none of these formats has one, and that is where entity
// tricks live. So are elements nested past limits::kXmlDepth and stretches
// of limits::kXmlToken bytes that yield nothing (expat would keep the
// stretch and scan it again with every piece). A handler may throw; the
// parse stops and the exception comes out of feed().
class XmlParser {
 public:
  // `items`, when given, is charged one item per element.
  explicit XmlParser(XmlHandler& handler, limits::ItemBudget* items = nullptr);
  ~XmlParser();
  XmlParser(const XmlParser&) = delete;
  XmlParser& operator=(const XmlParser&) = delete;
  void feed(std::string_view piece, bool last);

 private:
  static void on_start(void* self, const char* name, const char** attributes);
  static void on_end(void* self, const char* name);
  static void on_text(void* self, const char* chars, int length);
  static void on_doctype(void* self, const char*, const char*, const char*, int);
  void fail(std::exception_ptr error);
  void saw_event();

  XmlHandler& handler_;
  limits::ItemBudget* items_;
  std::vector<XmlAttribute> attributes_;  // reused from element to element
  void* parser_;
  std::exception_ptr error_;
  std::size_t depth_ = 0;
  std::uint64_t fed_ = 0;         // bytes handed to expat so far
  std::uint64_t last_event_ = 0;  // where the latest element or text began
};

// Parses one zip entry as XML.
void parse_xml_entry(ZipArchive& zip, std::uint64_t index, XmlHandler& handler);

}  // namespace zarn::documents
