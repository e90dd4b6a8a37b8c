#pragma once
// How a document reader fails: a short reason the user's sentence quotes.
#include <stdexcept>
#include <string>

namespace zarn::documents {

// A reader's failure: a short lower-case reason that goes inside the
// parentheses of the user's sentence, e.g. "a checksum does not match".
class ReadFailure : public std::runtime_error {
 public:
  explicit ReadFailure(const std::string& reason) : std::runtime_error(reason) {}
};

// A size cap was hit: the whole document is refused, never just one sheet.
class LimitFailure : public ReadFailure {
 public:
  using ReadFailure::ReadFailure;
};

}  // namespace zarn::documents
