#pragma once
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

}  // namespace zarn::testing
