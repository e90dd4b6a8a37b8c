/*
 * Tests the Word reader in layers: the XML scanner and entity decoder on fragments, the line
 * tidier on raw scanner output, then whole .docx files through read_doc. The whole-file checks use
 * fixture files and small archives built with make_zip, covering both the text read and each
 * refusal sentence.
 */
#include <gtest/gtest.h>

#include "documents/document_test_support.h"
#include "documents/docx_reader.h"

namespace zarn::testing {
namespace {

using documents::decode_xml_entities;
using documents::scan_document_xml;
using documents::tidy_text_lines;

// The cases show that only w:t contents count, that w:tab gives a tab and w:br and w:cr a newline,
// that each paragraph end adds a newline, and that table cells after the first begin with a tab;
// entities are decoded once, so "&amp;lt;" stays "&lt;", and &#160; stays literal while &#10; and
// &#9; decode; text after the last tag is dropped and an unclosed w:t keeps text up to the next
// "<".
TEST(DocxText, ScannerTakesOnlyTextRunsAndStructure) {
  struct Case {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body>",
       "Hello\n"},
      {"<w:p><w:t xml:space=\"preserve\"> a </w:t><w:t>b</w:t></w:p>", " a b\n"},
      {"<w:p><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:p>", "a\tb\nc\n\n"},
      {"<w:p/><w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr></w:p>", "\t\n"},
      {"<w:tbl><w:tr><w:tc><w:p><w:t>A</w:t></w:p></w:tc><w:tc><w:p><w:t>B</w:t></w:p></w:tc></"
       "w:tr></w:tbl>",
       "A\n\tB\n\t\n"},
      // Field codes and deleted text sit outside w:t.
      {"<w:p><w:instrText>PAGE</w:instrText><w:delText>gone</w:delText><w:t>kept</w:t></w:p>",
       "kept\n"},
      {"<w:p><w:t>&amp;lt; &#160; &#x2019; &lt;&gt;&quot;&apos;&#10;&#9;&amp;</w:t></w:p>",
       "&lt; &#160; &#x2019; <>\"'\n\t&\n"},
      {"<w:p><w:t>after the last tag", ""},
      {"<w:t>open <never closed", "open "},
      {"<w:tt>not text</w:tt><w:text>nor this</w:text>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_document_xml(c.xml), c.text) << c.xml;
  EXPECT_EQ(decode_xml_entities("&amp;lt;"), "&lt;");
}

TEST(DocxText, TidyLines) {
  // Trailing spaces, tabs and CR are cut from each line, runs of blank lines collapse to one and
  // trailing blank lines go; a CR inside a line is kept.
  EXPECT_EQ(tidy_text_lines("a \t\r\n\n \n\t\nb\n\n\nc\t\n\n"), "a\n\nb\n\nc");
  EXPECT_EQ(tidy_text_lines("A\n\tB\n\t\n"), "A\n\tB");
  EXPECT_EQ(tidy_text_lines("x\ry\n"), "x\ry");
}

// A minimal Word archive: the document part plus a content types entry.
std::string docx(const std::string& document_xml) {
  return make_zip({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", document_xml}});
}

TEST(DocxText, WordFilesEndToEnd) {
  const std::string expected_python =
      "Meeting notes\nBudget & plans <draft> for \"Q3\"\nOwner:\tAnn\nsecond line\n"
      "Item\n\tCost\n\nRent\n\t1200\n\nGr\xC3\xBC\xC3\x9F"
      "e \xE2\x80\x93 the end";
  auto python_docx = read_doc("notes.docx", fixture("notes.docx"));
  ASSERT_TRUE(python_docx.ok) << python_docx.text;
  EXPECT_EQ(python_docx.text, expected_python);
  // LibreOffice's save writes the empty paragraphs out in full: one blank line.
  auto resaved = read_doc("notes.docx", fixture("notes-lo.docx"));
  std::string expected_lo = expected_python;
  // 12 is the length of "second line\n", which gains one extra newline in the resaved file.
  expected_lo.replace(expected_lo.find("second line\n"), 12, "second line\n\n");
  EXPECT_EQ(resaved.text, expected_lo);

  struct Case {
    std::string bytes;
    std::string answer;
  } failures[] = {
      {docx("<w:p></w:p><w:p/>"), "That file had no text in it."},
      {docx("<w:p><w:r><w:instrText>PAGE</w:instrText></w:r></w:p>"),
       "That file had no text in it."},
      {make_zip({{"word/Document.xml", "<w:t>x</w:t>"}}),
       "That Word file has no document part in it."},
      {docx("<w:t>bad \xFF</w:t>"),
       "That Word file could not be read (its text is not valid UTF-8)."},
      {"not a zip at all", "That Word file could not be opened (it is not a zip archive)."},
  };
  for (const auto& c : failures) {
    auto r = read_doc("f.docx", c.bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.answer);
  }
}

}  // namespace
}  // namespace zarn::testing
