// Small files built to make a reader work or hold memory without end: each
// ends in its sentence, in a child process whose time and peak memory are
// measured.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "documents/document_test_support.h"
#include "support/test_support.h"

namespace zarn::testing {
namespace {

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}

struct Outcome {
  bool ok = false;
  std::string text;
  double seconds = 0;
  long grown_kib = 0;  // peak resident memory beyond what the read began with
};

// Reads in a forked child, so a runaway read is stopped (time and address
// space are capped) and its peak memory is its own.
Outcome read_in_child(const std::string& name, const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    alarm(120);
    if (!kSanitized) {
      rlimit cap{std::size_t{4} << 30, std::size_t{4} << 30};
      setrlimit(RLIMIT_AS, &cap);
    }
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = status_kib("VmRSS:");
    ReadResult r = read_doc(name, bytes);
    const long peak = status_kib("VmHWM:");
    std::string out = std::to_string(peak - before) + "\n" + (r.ok ? "1" : "0") + r.text;
    for (std::size_t at = 0; at < out.size();) {
      ssize_t n = write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome o;
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto line = got.find('\n');
  if (!WIFEXITED(status) || line == std::string::npos || line + 1 >= got.size()) {
    o.text = "the read did not finish (status " + std::to_string(status) + ")";
    return o;
  }
  o.grown_kib = std::stol(got.substr(0, line));
  o.ok = got[line + 1] == '1';
  o.text = got.substr(line + 2);
  return o;
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kOdsMime = "application/vnd.oasis.opendocument.spreadsheet";
const std::string kOdsHead =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:"
    "spreadsheet>";
const std::string kOdsTail = "</office:spreadsheet></office:body></office:document-content>";

std::string ods_of_tables(std::size_t tables, bool with_cell) {
  std::string body = kOdsHead;
  for (std::size_t i = 0; i < tables; ++i) {
    body += "<table:table table:name=\"t" + std::to_string(tables - i) + "\">";
    if (with_cell)
      body += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
              std::to_string(i) + "\"/></table:table-row>";
    body += "</table:table>";
  }
  return make_zip({{"mimetype", kOdsMime}, {"content.xml", body + kOdsTail}});
}

std::string le16(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string bof(std::uint16_t kind) {
  return biff_record(0x0809, le16(0x0600) + le16(kind) + std::string(12, '\0'));
}

// A BIFF8 workbook whose `sheets` entries all point at one worksheet of
// `records` number records, all for its first cell: every sheet's text is
// short, so every one would be read.
std::string xls_sharing_one_sheet(std::size_t sheets, std::size_t records) {
  auto globals_at = [&](std::uint32_t sheet_at) {
    std::string out = bof(0x0005);
    for (std::size_t i = 0; i < sheets; ++i) {
      std::string name = "s" + std::to_string(i);
      out += biff_record(0x0085, le32(sheet_at) + std::string("\0\0", 2) +
                                     static_cast<char>(name.size()) + '\0' + name);
    }
    return out + biff_record(0x000A, "");
  };
  const std::string globals = globals_at(static_cast<std::uint32_t>(globals_at(0).size()));
  std::string sheet = bof(0x0010);
  for (std::size_t i = 0; i < records; ++i) {
    std::string number = le16(0) + le16(0) + le16(0) + std::string("\0\0\0\0\0\0\xF0\x3F", 8);
    sheet += biff_record(0x0203, number);
  }
  sheet += biff_record(0x000A, "");
  return compound_file(globals + sheet);
}

std::string xlsx_with_strings_part(const RawEntry& strings) {
  return raw_zip({stored("xl/workbook.xml", "<workbook/>"), strings});
}

// An xlsx whose `entries` sheets all name one sheet part.
std::string xlsx_sharing_one_sheet(std::size_t entries, const std::string& sheet_data) {
  const std::string rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string sheets;
  for (std::size_t i = 0; i < entries; ++i)
    sheets += "<sheet name=\"s" + std::to_string(i) + "\" r:id=\"rId1\"/>";
  return make_zip({{"xl/workbook.xml", "<workbook xmlns:r=\"" + rels_ns + "\"><sheets>" + sheets +
                                           "</sheets></workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels_ns +
                        "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                   {"xl/worksheets/sheet1.xml",
                    "<worksheet><sheetData>" + sheet_data + "</sheetData></worksheet>"}});
}

// An xlsx of one sheet whose part is the given bomb.
std::string xlsx_with_sheet_part(const std::string& head, const std::string& piece,
                                 std::uint64_t total) {
  const std::string rels_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return raw_zip({stored("xl/workbook.xml",
                         "<workbook xmlns:r=\"" + rels_ns +
                             "\"><sheets><sheet name=\"s\" r:id=\"rId1\"/></sheets></workbook>"),
                  stored("xl/_rels/workbook.xml.rels",
                         "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels_ns +
                             "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
                  deflated_bomb("xl/worksheets/sheet1.xml", head, piece, total)});
}

std::string column_name(std::size_t col) {
  std::string name;
  for (++col; col > 0; col = (col - 1) / 26)
    name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
  return name;
}

// Rows from the last to the first, each of 16,384 cells from the last column
// to the first.
std::string rows_given_backwards(std::size_t rows) {
  std::string out;
  for (std::size_t r = rows; r > 0; --r) {
    out += "<row r=\"" + std::to_string(r) + "\">";
    for (std::size_t c = 16384; c > 0; --c)
      out += "<c r=\"" + column_name(c - 1) + std::to_string(r) + "\" t=\"b\"><v>1</v></c>";
    out += "</row>";
  }
  return out;
}

std::string spreadsheet_refused(const std::string& reason) {
  return "That spreadsheet could not be opened (" + reason + ").";
}

struct HostileCase {
  const char* what;
  const char* name;
  std::function<std::string()> bytes;
  std::string answer;  // the sentence, or for a read that succeeds the start of its text
  bool ok = false;
  std::size_t sheets = 0;  // for a read that succeeds: the sheets shown
};

// Named so the zone runs (*Time*, *Zone*) leave it out: it reads nothing of times.
TEST(HostileDocuments, EachEndsInItsSentenceWithinModestBounds) {
  // Under the sanitizer each read takes minutes; the test build bounds them, the fuzz targets
  // look for memory faults in the same readers.
  if (kSanitized) GTEST_SKIP() << "the sanitizer build reads these files too slowly to bound them";
  const std::uint64_t mib = 1 << 20;
  const std::vector<HostileCase> cases = {
      {"ods of more tables than any workbook holds", "t.ods",
       [] { return ods_of_tables(10001, false); },
       spreadsheet_refused("it holds more than 10000 sheets")},
      {"ods of as many tables as are allowed, each with a cell", "t.ods",
       [] { return ods_of_tables(10000, true); }, "## t1\n\n| 9999 |\n\n## t10\n\n| 9990 |", true,
       10000},
      {"xls whose sheets all point at one large sheet", "s.xls",
       [] { return xls_sharing_one_sheet(1000, 200000); }, "## s0\n\n| 1 |", true, 1},
      {"xls of more sheets than any workbook holds", "s.xls",
       [] { return xls_sharing_one_sheet(10001, 1); },
       spreadsheet_refused("it holds more than 10000 sheets")},
      {"xlsx whose sheets all name one large sheet part", "s.xlsx",
       [] {
         return xlsx_sharing_one_sheet(
             1000, repeated("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", 200000));
       },
       "## s0\n\n| 1 |", true, 1},
      {"xlsx of rows and cells given backwards", "b.xlsx",
       [] { return xlsx_sharing_one_sheet(1, rows_given_backwards(60)); }, "## s0\n\n| yes | yes |",
       true, 1},
      {"xlsx attribute of 500 MiB", "a.xlsx",
       [&] {
         return raw_zip({deflated_bomb("xl/workbook.xml", "<workbook><sheets><sheet name=\"",
                                       "xxxxxxxx", 500 * mib)});
       },
       spreadsheet_refused("a part of it holds a tag longer than 4 MiB")},
      {"xlsx shared text part nested millions deep", "n.xlsx",
       [&] {
         return xlsx_with_strings_part(
             deflated_bomb("xl/sharedStrings.xml", "<sst>", "<si>", 60 * mib));
       },
       spreadsheet_refused("a part of it nests more than 10000 levels deep")},
      {"xlsx workbook part nested millions deep", "n.xlsx",
       [&] {
         return raw_zip({deflated_bomb("xl/workbook.xml", "<workbook>", "<a><!-- -->", 60 * mib)});
       },
       spreadsheet_refused("a part of it nests more than 10000 levels deep")},
      {"ods content nested millions deep", "n.ods",
       [&] {
         return raw_zip({stored("mimetype", kOdsMime),
                         deflated_bomb("content.xml", kOdsHead, "<table:table-row>", 60 * mib)});
       },
       spreadsheet_refused("a part of it nests more than 10000 levels deep")},
      {"xlsx sheet of 130 million empty cells", "c.xlsx",
       [&] { return xlsx_with_sheet_part("<worksheet><sheetData><row>", "<c/>", 500 * mib); },
       spreadsheet_refused("it holds more than 100000000 cells and other items")},
      {"xlsx shared text part of 130 million other elements", "e.xlsx",
       [&] {
         return xlsx_with_strings_part(
             deflated_bomb("xl/sharedStrings.xml", "<sst>", "<x/>", 500 * mib));
       },
       spreadsheet_refused("it holds more than 100000000 cells and other items")},
      {"xlsx of 31 million empty shared texts", "s.xlsx",
       [&] {
         return xlsx_with_strings_part(
             deflated_bomb("xl/sharedStrings.xml", "<sst>", "<si/>", 160 * mib));
       },
       spreadsheet_refused("it holds more than 16777216 shared texts")},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes();
    EXPECT_LT(bytes.size(), 4 * mib) << c.what << ": the file itself is small";
    const Outcome o = read_in_child(c.name, bytes);
    EXPECT_EQ(o.ok, c.ok) << c.what << ": " << o.text;
    if (c.ok) {
      EXPECT_EQ(o.text.substr(0, c.answer.size()), c.answer) << c.what;
      std::size_t headings = o.text.rfind("## ", 0) == 0 ? 1 : 0;
      for (std::size_t at = 0; (at = o.text.find("\n## ", at)) != std::string::npos; ++at)
        ++headings;
      EXPECT_EQ(headings, c.sheets) << c.what;
    } else {
      EXPECT_EQ(o.text, c.answer) << c.what;
    }
    // Minutes and gigabytes before these bounds; a second or two and a few
    // hundred MiB at most now, with room for a loaded machine.
    EXPECT_LT(o.seconds, kSanitized ? 300 : 60) << c.what;
    if (!kSanitized) {
      EXPECT_LT(o.grown_kib, 400 * 1024) << c.what;
    }
    std::printf("%-56s %6.2f s %7ld KiB\n", c.what, o.seconds, o.grown_kib);
  }
}

TEST(HostileDocuments, LongTextAndSpaceAreNoLongTag) {
  // Far past the tag bound, but text: read in pieces like any other.
  const std::string text(20u << 20, 'y'), space(20u << 20, ' ');
  const Outcome o =
      read_in_child("t.xlsx", xlsx_sharing_one_sheet(1, "<row r=\"1\">" + space +
                                                            "<c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                                            text + "</t></is></c></row>"));
  ASSERT_TRUE(o.ok) << o.text;
  EXPECT_EQ(o.text.substr(0, 12), "## s0\n\n| yyy");
}

}  // namespace
}  // namespace zarn::testing
