/*
 * Checks the read_document path from its inputs to its exact answers: strict base64 decoding, the
 * size bound, the choice of treatment by extension and by content, and the trimming of plain text.
 * read_doc is given raw bytes and a name, while call sends base64 data through the app's
 * read_document command. Every case compares the whole answer, so any change of wording shows up
 * here.
 */
#include <gtest/gtest.h>

#include "documents/document_test_support.h"
#include "documents/document_text.h"
#include "support/base64.h"
#include "support/test_support.h"

namespace zarn::testing {
namespace {

// The answer for data that fails strict decoding; unlike the sentences about a file's format, it
// starts in lower case.
const std::string kBadData = "that file could not be read";
const std::string kNoText = "That file had no text in it.";
// Given when a file named as text or CSV starts with a zip signature.
const std::string kZipped =
    "That looks like a zipped document. Use .xlsx, .docx, or paste the text.";

// Only the canonical form decodes: padding is required up to a multiple of four characters, and
// whitespace, characters outside the alphabet and misplaced padding are refused. "aGl=" and "aB=="
// differ from accepted input only in the unused low bits of their last character, which must be
// zero. Empty input decodes to empty bytes.
TEST(ReadDocument, StrictBase64) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"aGk=", true, "hi"}, {"aGk", false, ""},  {"aGk=\n", false, ""}, {"aG k=", false, ""},
      {"aGl=", false, ""},  // leftover bits set: not the canonical form
      {"a===", false, ""},  {"=aGk", false, ""}, {"aGk-", false, ""},   {"aGV5", true, "hey"},
      {"", true, ""},       {"aA==", true, "h"}, {"aB==", false, ""},
  };
  for (const auto& c : cases) {
    auto out = decode_base64_strict(c.text);
    EXPECT_EQ(out.has_value(), c.ok) << c.text;
    // Bytes are compared only where a decode was expected and happened, so a wrong has_value fails
    // once, not twice.
    if (out && c.ok) {
      EXPECT_EQ(*out, c.bytes);
    }
  }
  TestApp t;
  // The app refuses the same way: a missing pad, a newline or an extra pad all give kBadData
  // rather than being read as text.
  for (const char* data : {"aGVsbG8", "aGVs\nbG8=", "aGVsbG8=="}) {
    auto r = call(t.app, "read_document", {{"name", "a.txt"}, {"data", data}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, kBadData) << data;
  }
  auto r = call(t.app, "read_document", {{"name", "a.txt"}, {"data", "aGVsbG8="}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, "hello");
}

// 41943040 is 40 × 2^20 bytes: exactly that many is read and then cut with the long-text note, and
// one byte more is refused.
TEST(ReadDocument, SizeLimitIsFortyMebibytes) {
  TestApp t;
  std::string exact(41943040, 'a');
  auto ok = call(t.app, "read_document", {{"name", "big.txt"}, {"data", base64(exact)}});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_NE(ok.value.get<std::string>().find("left out because it is very long"),
            std::string::npos);
  auto too_big = call(t.app, "read_document", {{"name", "big.txt"}, {"data", base64(exact + "a")}});
  EXPECT_FALSE(too_big.ok);
  EXPECT_EQ(too_big.error, "that file is too big to read here");
}

// The extension after the last dot chooses the treatment, without regard to case; formats with no
// reader get a sentence saying what to do. Path parts, an embedded NUL or an earlier extension do
// not change the choice. Names with no extension are judged by their content: the zip holding a
// word part reads as a document, plain bytes as text, and "PK\x03" is one byte short of a zip
// signature.
TEST(ReadDocument, ExtensionChoosesTheTreatment) {
  const std::string zip = make_zip({{"a.txt", "x"}});
  const std::string word = make_zip({{"word/document.xml", "<w:p><w:t>hi</w:t></w:p>"}});
  struct Case {
    std::string name;
    std::string bytes;
    bool ok;
    std::string answer;
  } cases[] = {
      {"report.PDF", "x", false,
       "PDFs can't be read here yet \xE2\x80\x94 copy the text and paste it."},
      {"old.doc", "x", false, "That is the old Word format. Save it as .docx, or paste the text."},
      {"a.key", "x", false, "Export it from Pages or Numbers as Excel, Word or plain text first."},
      {"a.pages", "x", false,
       "Export it from Pages or Numbers as Excel, Word or plain text first."},
      {"a.Numbers", "x", false,
       "Export it from Pages or Numbers as Excel, Word or plain text first."},
      {"data.csv", zip, false, kZipped},
      {"notes.txt", zip, false, kZipped},
      {"PK", "PK\x03", true, "PK\x03"},  // too short for the signature
      {"Report.XLSX", word, false,
       "That spreadsheet could not be opened (it is a zip archive but not a spreadsheet)."},
      {"archive.tar.xlsx", "plain", false,
       "That spreadsheet could not be opened (it is not in a spreadsheet format this reader "
       "knows)."},
      {"docx", word, true, "hi"},
      {"notes.csv.docx", word, true, "hi"},
      {"../../etc/passwd.docx", word, true, "hi"},
      {std::string("a\0.docx", 7), word, true, "hi"},
      {"noext", "plain text", true, "plain text"},
      {"\xC3\x89T\xC3\x89.TXT", "caf\xC3\xA9", true, "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    auto r = read_doc(c.name, c.bytes);
    EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.text;
    EXPECT_EQ(r.text, c.answer) << c.name;
  }
  // Only ASCII letters are lowered: X becomes x while the non-ASCII bytes stay as given, and a
  // trailing dot gives no extension.
  EXPECT_EQ(documents::file_extension("A.b.XLSX"), "xlsx");
  EXPECT_EQ(documents::file_extension("\xC3\x89.\xC3\x89X"), "\xC3\x89x");
  EXPECT_EQ(documents::file_extension("name."), "");
}

// Leading and trailing whitespace, including a non-ASCII space, and any number of leading
// byte-order marks are removed. If nothing is left, the answer is kNoText. Invalid bytes are each
// replaced, not dropped, and a lone NUL counts as text.
TEST(ReadDocument, PlainText) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string answer;
  } cases[] = {
      {"  \n\t hello \r\n", true, "hello"},
      {" \n\t\xE3\x80\x80 ", false, kNoText},
      {"\xEF\xBB\xBF\xEF\xBB\xBF  \n", false, kNoText},
      {"\xEF\xBB\xBF\xEF\xBB\xBFhi", true, "hi"},
      {"a\xEF\xBB\xBF", true, "a\xEF\xBB\xBF"},  // only leading marks go
      {"bad \xFF\xC0 bytes", true, "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
      {std::string(1, '\0'), true, std::string(1, '\0')},
      {"", false, kNoText},
  };
  for (const auto& c : cases) {
    auto r = read_doc("a.txt", c.bytes);
    EXPECT_EQ(r.ok, c.ok) << r.text;
    EXPECT_EQ(r.text, c.answer);
  }
}

}  // namespace
}  // namespace zarn::testing
