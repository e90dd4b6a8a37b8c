#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/json.h"

namespace zarn::testing {

// A zip archive built in memory from (name, contents) pairs; `store` keeps
// entries uncompressed so tests can damage their bytes in place.
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& entries,
                     bool store = false);
// A fixture file of tests/fixtures/documents.
std::string fixture(const std::string& name);
std::string base64(const std::string& bytes);
// Reads a document as the command does after decoding: ok with the text,
// or the sentence.
struct ReadResult {
  bool ok;
  std::string text;
};
ReadResult read_doc(const std::string& name, const std::string& bytes);

// A zip written by hand, so sizes and counts can be anything.
struct RawEntry {
  std::string name;
  std::string data;      // as stored
  std::uint16_t method;  // 0 stored, 8 deflated
  std::uint32_t crc;
  std::uint32_t size;  // the uncompressed size it declares
};
std::string raw_zip(const std::vector<RawEntry>& entries);
RawEntry stored(const std::string& name, const std::string& data);
// At least `total` bytes of XML: a head, then a 1 MiB block of one piece
// repeated, built from copies of the block's deflated form in no time.
RawEntry deflated_bomb(const std::string& name, const std::string& head, const std::string& piece,
                       std::uint64_t total);

// One BIFF record, and a compound file holding `stream` as its Workbook.
std::string biff_record(std::uint16_t type, const std::string& data);
std::string compound_file(const std::string& stream);

}  // namespace zarn::testing
