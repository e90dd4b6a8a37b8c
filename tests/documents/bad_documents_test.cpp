/*
 * Feeds truncated, corrupted, random and hostile inputs to read_doc for each spreadsheet and Word
 * format. Valid fixtures come from fixture(), and crafted archives from make_zip, raw_zip, stored
 * and deflated_bomb. The common rule, checked by one_sentence, is that a failure is always one of
 * a closed set of user-facing sentences. Several tests expect the exact sentence tied to a
 * particular limit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <regex>

#include "documents/document_test_support.h"

namespace zarn::testing {
namespace {

// Every answer to damaged input is one of the reading sentences.
::testing::AssertionResult one_sentence(const ReadResult& r) {
  // Only the parenthesised reason varies, and it may hold no parentheses or line feeds, so nested
  // or multi-line library messages do not match.
  static const std::regex sentence(
      R"(^(That spreadsheet could not be opened \([^()\n]+\)\.|That spreadsheet is empty\.|)"
      R"(That Word file could not be (opened|read) \([^()\n]+\)\.|)"
      R"(That Word file has no document part in it\.|That file had no text in it\.)$)");
  // A successful read also passes, since damage may leave a file readable; only failures must be
  // sentences.
  if (r.ok || std::regex_match(r.text, sentence)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not one sentence: " << r.text;
}

const char* const kFiles[] = {"book.xlsx", "book.xlsm", "book-inline.xlsx", "book.xlsb",
                              "book.xls",  "book.ods",  "notes.docx",       "notes-lo.docx"};

// Keeps only the text after the last slash. With no slash, rfind gives npos and npos + 1 wraps to
// 0, so the whole name is kept.
std::string name_for(const std::string& file) { return file.substr(file.rfind('/') + 1); }

TEST(BadDocuments, TruncatedFilesOfEveryFormat) {
  for (const char* file : kFiles) {
    const std::string bytes = fixture(file);
    // Cut points cover empty input, the first few bytes, fixed sizes, a third and a half of the
    // file, 22 bytes short of the end and one byte short.
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{30},
                             std::size_t{100}, std::size_t{512}, bytes.size() / 3, bytes.size() / 2,
                             bytes.size() - 22, bytes.size() - 1}) {
      auto r = read_doc(name_for(file), bytes.substr(0, keep));
      EXPECT_TRUE(one_sentence(r)) << file << " cut to " << keep;
    }
  }
}

TEST(BadDocuments, CorruptedBytesOfEveryFormat) {
  // A fixed seed makes the 400 rounds per file repeatable, so a failing round number can be
  // replayed.
  std::mt19937 random(20240301);
  for (const char* file : kFiles) {
    const std::string bytes = fixture(file);
    for (int round = 0; round < 400; ++round) {
      std::string damaged = bytes;
      // Each round copies the fixture and overwrites 1 to 8 random positions with random bytes; a
      // position may be hit twice.
      int flips = 1 + static_cast<int>(random() % 8);
      for (int k = 0; k < flips; ++k)
        damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
      EXPECT_TRUE(one_sentence(read_doc(name_for(file), damaged))) << file << " round " << round;
    }
  }
}

TEST(BadDocuments, TinyAndRandomData) {
  std::mt19937 random(7);
  std::string noise(200, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  // For each extension, a lone NUL byte, 200 random bytes, and the same noise behind two fixed
  // leading byte strings. None is a complete file, so each must fail, not merely answer with a
  // sentence.
  for (const char* ext : {"xls", "xlsx", "xlsm", "xlsb", "ods", "docx"}) {
    for (const std::string& data :
         {std::string(1, '\0'), noise, std::string("PK\x03\x04", 4) + noise,
          std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + noise}) {
      auto r = read_doc(std::string("x.") + ext, data);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(one_sentence(r)) << ext;
    }
  }
}

TEST(BadDocuments, ZipBombsAreRefusedByTheirSize) {
  // 600ull << 20 is 600 × 1,048,576 bytes, above the 512 MiB spreadsheet cap; the Word part
  // declares 300 MiB against a 256 MiB cap.
  const std::uint64_t big = 600ull << 20;
  auto sheet_bomb = deflated_bomb("xl/workbook.xml", "<workbook>", "<sheet/>", big);
  auto r = read_doc("bomb.xlsx", raw_zip({sheet_bomb}));
  EXPECT_EQ(r.text,
            "That spreadsheet could not be opened (a part of it unpacks to more than 512 MiB).");

  auto word_bomb = deflated_bomb("word/document.xml", "<w:p>", "<w:t>x</w:t>", 300ull << 20);
  r = read_doc("bomb.docx", raw_zip({word_bomb}));
  EXPECT_EQ(r.text,
            "That Word file could not be read (a part of it unpacks to more than 256 MiB).");

  // The same entries declaring a small size: inflating stops at the cap or
  // at the archive's own check, never at the end of the data.
  sheet_bomb.size = 100;
  EXPECT_TRUE(one_sentence(r = read_doc("bomb.xlsx", raw_zip({sheet_bomb}))));
  EXPECT_FALSE(r.ok);
  word_bomb.size = 100;
  EXPECT_TRUE(one_sentence(r = read_doc("bomb.docx", raw_zip({word_bomb}))));
  EXPECT_FALSE(r.ok);
}

// 300,000 empty stored entries exceed the 50,000-part cap. A real document part added last does
// not help, under either a spreadsheet or a Word name.
TEST(BadDocuments, ZipWithHundredsOfThousandsOfEntries) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 300000; ++i) entries.push_back(stored("f" + std::to_string(i), ""));
  entries.push_back(stored("word/document.xml", "<w:p><w:t>found</w:t></w:p>"));
  const std::string zip = raw_zip(entries);
  EXPECT_EQ(read_doc("many.xlsx", zip).text,
            "That spreadsheet could not be opened (it holds more than 50000 parts).");
  EXPECT_EQ(read_doc("many.docx", zip).text,
            "That Word file could not be opened (it holds more than 50000 parts).");
}

// memcpy reads and writes four bytes at any offset without alignment concerns, in the host's byte
// order.
std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void set32(std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

TEST(BadDocuments, CompoundFileLoops) {
  const std::string xls = fixture("book.xls");
  const std::size_t sector = 512;
  // Sector numbers map to byte offsets as (n + 1) × 512; fat_at is the offset of the sector whose
  // number is stored at byte 76.
  const std::uint32_t fat_sector = get32(xls, 76);
  const std::size_t fat_at = (fat_sector + 1) * sector;
  const std::string loops = "That spreadsheet could not be opened (a sector chain loops).";

  // Every chain's end points back at itself.
  std::string self_loop = xls;
  // Each of the 128 four-byte entries in that sector that holds 0xFFFFFFFE is set to its own
  // index.
  for (std::size_t i = 0; i < sector / 4; ++i)
    if (get32(self_loop, fat_at + 4 * i) == 0xFFFFFFFE)
      set32(self_loop, fat_at + 4 * i, static_cast<std::uint32_t>(i));
  EXPECT_EQ(read_doc("loop.xls", self_loop).text, loops);

  // Two sectors pointing at each other in the directory's chain.
  std::string pair = xls;
  // The value at byte 48 names the directory's first sector, and its table entry gives the next.
  // If that entry is below 0xFFFFFFFA, the next sector is pointed back at the first, making a
  // two-sector loop. Otherwise the first sector is pointed at itself.
  const std::uint32_t dir = get32(xls, 48);
  const std::uint32_t next = get32(xls, fat_at + 4 * dir);
  if (next < 0xFFFFFFFA) {
    set32(pair, fat_at + 4 * next, dir);
  } else {
    set32(pair, fat_at + 4 * dir, dir);
  }
  EXPECT_EQ(read_doc("loop.xls", pair).text, loops);

  // A directory whose tree points back at its own root child.
  std::string tree = xls;
  // Entries are 128 bytes apart. The child number read at offset 76 of the first entry is written
  // at offset 68 of that child's own entry. Only a failing sentence is required here, not the loop
  // wording.
  const std::size_t dir_at = (dir + 1) * sector;
  const std::uint32_t child = get32(tree, dir_at + 76);
  set32(tree, dir_at + 128 * child + 68, child);
  auto r = read_doc("loop.xls", tree);
  EXPECT_TRUE(one_sentence(r)) << r.text;
  EXPECT_FALSE(r.ok);

  // A sector number far past the end of the file.
  std::string far = xls;
  // 0x00FFFFFF sectors of 512 bytes lie about 8 GiB into the file, well past the fixture's end.
  set32(far, 48, 0x00FFFFFF);
  EXPECT_EQ(read_doc("far.xls", far).text,
            "That spreadsheet could not be opened (the file is cut short).");
}

TEST(BadDocuments, XmlEntityExpansionIsRefused) {
  // Nine levels, each ten times the one before. Expanding lol9 would give 10^8 three-letter
  // copies, about 300 MB, so the part is refused at its document type declaration.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
      "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
      "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
      "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
      "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
      "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
      "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>";
  const std::string refused =
      "That spreadsheet could not be opened (a part of it declares a document type).";
  // The same refusal applies to the workbook part of a spreadsheet archive, to the content part of
  // an OpenDocument archive and to a declared external entity.
  EXPECT_EQ(
      read_doc("l.xlsx", make_zip({{"xl/workbook.xml", laughs + "<workbook>&lol9;</workbook>"}}))
          .text,
      refused);
  EXPECT_EQ(
      read_doc("l.ods", make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                  {"content.xml", laughs + "<x>&lol9;</x>"}}))
          .text,
      refused);
  // An external entity is never fetched either.
  EXPECT_EQ(read_doc("l.xlsx", make_zip({{"xl/workbook.xml",
                                          "<!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                          "<workbook>&e;</workbook>"}}))
                .text,
            refused);
}

TEST(BadDocuments, EncryptedAndOldFormatsSayWhy) {
  // An ODS whose manifest marks encrypted parts.
  auto ods = make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                       {"META-INF/manifest.xml", "<manifest:encryption-data/>"},
                       {"content.xml", "garbage"}});
  EXPECT_EQ(read_doc("s.ods", ods).text,
            "That spreadsheet could not be opened (it is password-protected).");
  // An OpenDocument archive of another kind, read under a spreadsheet name, gets its own reason.
  auto odt =
      make_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}});
  EXPECT_EQ(
      read_doc("s.ods", odt).text,
      "That spreadsheet could not be opened (it is an OpenDocument file but not a spreadsheet).");
  // A bare BIFF5 BOF record.
  EXPECT_EQ(
      read_doc("old.xls", std::string("\x09\x08\x08\x00\x00\x05\x05\x00", 8)).text,
      "That spreadsheet could not be opened (it is in an Excel format too old to read here).");
}

}  // namespace
}  // namespace zarn::testing
