/*
 * Checks scan_plain_xml, a fast scanner for plain XML, against the expat-backed XmlParser. Both
 * drive the same Recorder, whose log lists start tags with chosen attributes, end tags and joined
 * text, so two logs match only when the handler saw the same events. The scanner returns false to
 * step aside. A table of hand-made cases fixes which inputs it takes, and a mutation test checks
 * that whatever it takes, expat takes alike. Both parsers are also fed in slices, so the events
 * must not depend on where the input is cut.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "documents/xml_scan.h"
#include "documents/xml_stream.h"

namespace zarn::documents {
namespace {

// Writes down every event, with adjacent texts joined, as one line each.
class Recorder : public XmlHandler {
 public:
  std::string log;
  // Flushing first puts any text read before this tag above it in the log.
  void start(const XmlName& name, const XmlAttributes& a) override {
    flush();
    log += "S " + std::string(name.ns) + "|" + std::string(name.local);
    // Only these attribute names are logged; any other attribute leaves no trace in the
    // comparison.
    for (const char* key : {"r", "t", "s", "space", "id", "a", "b", "dyDescent"}) {
      if (auto v = a.get(key)) log += " " + std::string(key) + "=" + std::string(*v);
    }
    // Also logs the two-argument lookup for "/main" and "b", so namespaced lookup is compared as
    // well.
    if (auto v = a.get("/main", "b")) log += " main:b=" + std::string(*v);
    log += "\n";
  }
  void end(const XmlName& name) override {
    flush();
    log += "E " + std::string(name.ns) + "|" + std::string(name.local) + "\n";
  }
  // Text is buffered, so a run split over several callbacks logs as one line whichever parser
  // splits it.
  void text(std::string_view chars) override { pending_ += chars; }
  void flush() {
    if (!pending_.empty()) log += "T " + pending_ + "\n";
    pending_.clear();
  }

 private:
  std::string pending_;
};

// What expat makes of it, or nothing when it refuses it.
std::optional<std::string> with_expat(const std::string& xml, std::size_t slice) {
  Recorder r;
  try {
    XmlParser parser(r);
    for (std::size_t at = 0; at < xml.size(); at += slice)
      parser.feed(std::string_view(xml).substr(at, slice), false);
    parser.feed({}, true);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Logs text left after the last tag.
  r.flush();
  return r.log;
}

// SIZE_MAX hands the scanner the whole input as one piece.
std::optional<std::string> with_scanner(const std::string& xml, std::size_t slice = SIZE_MAX) {
  Recorder r;
  if (!scan_plain_xml(xml, r, slice)) return std::nullopt;
  r.flush();
  return r.log;
}

// Holds a declaration ending in CRLF, a prefixed attribute, a single-quoted attribute, xml:space,
// an entity, a character reference above the BMP, CRLF inside text, an empty styled cell and a
// trailing line feed.
constexpr const char* kSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
    "<sheetData><row r=\"1\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
    "<c r='B1' t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b&#x1F600;\r\nc </t></is></c>"
    "<c r=\"C1\" s=\"2\"/></row></sheetData></worksheet>\n";

// The scanner either tells the handler exactly what expat does, or leaves the part to expat.
TEST(PlainXmlScan, AgreesWithExpatOrStepsAside) {
  struct Case {
    const char* xml;
    bool scanned;  // whether the fast path takes it
  };
  const std::vector<Case> cases = {
      {kSheet, true},
      {"\xEF\xBB\xBF<a b=\"1\"/>", true},
      {"<a b=\"x\ty\r\nz&#10;\">&lt;&gt;&quot;&apos;]]</a>", true},
      {"<p:a xmlns:p=\"urn:p\" p:b=\"2\" b=\"3\"><p:c xmlns:p=\"urn:q\"/><p:d/></p:a>", true},
      {"<a xmlns=\"urn:d\"><b xmlns=\"\"/><c/></a>", true},
      {"<a>日本 <b>ü</b></a>", true},
      {"<a/>  \n", true},
      // Left to expat, which takes these
      {"<a><!-- note --></a>", false},
      {"<a><![CDATA[<x>]]></a>", false},
      {"<a><?pi x?></a>", false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", false},
      {"<ä/>", false},
      // Refused by expat: the scanner must not take them either
      {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
      {"<a>&nbsp;</a>", false},
      {"<a b=\"1\" b=\"2\"/>", false},
      {"<a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" p:b=\"1\" q:b=\"2\"/>", false},
      {"<p:a/>", false},
      {"<a><b></a></b>", false},
      {"<a></a><b/>", false},
      {"<a>", false},
      {"", false},
      {"text<a/>", false},
      {" <?xml version=\"1.0\"?><a/>", false},
      {"<a>]]></a>", false},
      {"<a b=\"<\"/>", false},
      {"<a>\x01</a>", false},
      {"<a>\xC3</a>", false},
      {"<a>\xED\xA0\x80</a>", false},
      {"<a>&#0;</a>", false},
      {"<a>&#xD800;</a>", false},
      {"<a b='1'c='2'/>", false},
      {"<a xmlns:p=\"\"/>", false},
  };
  for (const auto& c : cases) {
    const std::string xml = c.xml;
    // A slice one longer than the input feeds it all at once.
    const auto expat = with_expat(xml, xml.size() + 1);
    const auto scanned = with_scanner(xml);
    EXPECT_EQ(scanned.has_value(), c.scanned) << xml;
    EXPECT_EQ(with_scanner(xml, 3), scanned) << xml;  // the same when it comes in pieces
    // When the scanner refuses, nothing more is checked: expat may take the input or refuse it.
    if (scanned) {
      ASSERT_TRUE(expat.has_value()) << xml;
      EXPECT_EQ(*scanned, *expat) << xml;
    }
  }
}

// Damaged copies of a sheet: whatever the scanner takes, expat takes the same way.
TEST(PlainXmlScan, MutatedSheetsNeverDifferFromExpat) {
  // A fixed seed makes every run try the same edits.
  std::mt19937 random(20261216);
  const std::string seed = kSheet;
  // Markup characters, whitespace with CR, and bytes above 0x7F, so edits also break UTF-8
  // sequences.
  const std::string alphabet = "<>/=\"'&;#x: \r\n\t]!?ab1\xC3\xA9\xEF";
  int taken = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string xml = seed;
    // One to three edits per copy.
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % xml.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          xml[at] = c;
          break;
        case 1:
          xml.insert(at, 1, c);
          break;
        default:
          xml.erase(at, 1);
          break;
      }
    }
    // Random slices of 1 to 64 bytes cut the input at arbitrary points.
    const auto scanned = with_scanner(xml, 1 + random() % 64);
    if (!scanned) continue;
    ++taken;
    // A different slice size from the scanner's, so agreement cannot hang on matching cut points.
    const auto expat = with_expat(xml, 7);
    ASSERT_TRUE(expat.has_value()) << xml;
    ASSERT_EQ(*scanned, *expat) << xml;
  }
  EXPECT_GT(taken, 100);  // the fast path still takes the harmless edits
}

}  // namespace
}  // namespace zarn::documents
