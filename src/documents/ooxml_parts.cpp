// The parts of an Office Open XML package and their relationships.
#include "documents/ooxml_parts.h"

#include <vector>

#include "documents/xml_stream.h"

namespace zarn::documents {

namespace {

// Collects internal relationships into `out_`, each target resolved against `part_`. Entries
// missing Id, Type or Target are skipped, and for a repeated Id `emplace` keeps the first.
class RelsHandler : public XmlHandler {
 public:
  RelsHandler(std::string_view part, std::map<std::string, Relationship>& out)
      : part_(part), out_(out) {}
  void start(const XmlName& name, const XmlAttributes& a) override {
    if (name.local != "Relationship") return;
    auto id = a.get("Id"), type = a.get("Type"), target = a.get("Target");
    auto mode = a.get("TargetMode");
    if (!id || !type || !target || (mode && *mode == "External")) return;
    out_.emplace(std::string(*id), Relationship{std::string(*type), resolve_part(part_, *target)});
  }
  void end(const XmlName&) override {}
  void text(std::string_view) override {}

 private:
  std::string_view part_;
  std::map<std::string, Relationship>& out_;
};

}  // namespace

// A leading '/' makes the target package-absolute; otherwise it is joined to the part's folder.
// Empty and "." segments then drop out, and ".." removes the previous segment or is ignored at the
// top. "xl/worksheets/sheet1.xml" with "../drawings/d1.xml" gives "xl/drawings/d1.xml".
std::string resolve_part(std::string_view part, std::string_view target) {
  std::string joined;
  if (!target.empty() && target.front() == '/') {
    joined = std::string(target.substr(1));
  } else {
    auto slash = part.rfind('/');
    joined = slash == std::string_view::npos
                 ? std::string(target)
                 : std::string(part.substr(0, slash + 1)) + std::string(target);
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Using <= reads the final segment after the last slash; `start` then passes the end and the
  // loop stops.
  while (start <= joined.size()) {
    auto end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string seg = joined.substr(start, end - start);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& seg : segments) {
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

// The rels name is the part's folder, then "_rels/", then its file name plus ".rels".
// "xl/workbook.xml" looks in "xl/_rels/workbook.xml.rels", and a top-level "a.xml" looks in
// "_rels/a.xml.rels".
std::map<std::string, Relationship> read_relationships(ZipArchive& zip, std::string_view part) {
  std::map<std::string, Relationship> out;
  auto slash = part.rfind('/');
  std::string rels = slash == std::string_view::npos
                         ? "_rels/" + std::string(part) + ".rels"
                         : std::string(part.substr(0, slash + 1)) + "_rels/" +
                               std::string(part.substr(slash + 1)) + ".rels";
  auto index = zip.find(rels, true);
  if (!index) return out;
  RelsHandler handler(part, out);
  parse_xml_entry(zip, *index, handler);
  return out;
}

// The character before the suffix must be '/', so kind "sheet" does not match a type ending in
// "/chartsheet".
bool has_type(const Relationship& rel, std::string_view kind) {
  return rel.type.size() > kind.size() && rel.type[rel.type.size() - kind.size() - 1] == '/' &&
         std::string_view(rel.type).substr(rel.type.size() - kind.size()) == kind;
}

}  // namespace zarn::documents
