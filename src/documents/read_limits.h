#pragma once
// The caps on reading one document, in one place so every reader holds the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/read_failure.h"

// Bounds on the work and memory of reading one document, each far above what
// a real workbook reaches; a file past one is refused whole with the reason.
// (Zip parts and the archive have their own caps in zip_archive.h.)
namespace zarn::documents::limits {

// Sheets of one workbook (real ones hold a few hundred at most).
inline constexpr std::size_t kSheets = 10000;
// Shared texts of one workbook.
inline constexpr std::size_t kSharedStrings = std::size_t{1} << 24;
// Elements and records the parts of one document give, empty ones too:
// each costs little, but a small file can unpack to hundreds of millions.
inline constexpr std::uint64_t kItems = 100000000;
// Elements open at once in an XML part (real parts nest about ten deep).
inline constexpr std::size_t kXmlDepth = 10000;
// XML read without a single element or text between: one tag, comment or
// name this long is an attack, and the parser would read it over and over.
inline constexpr std::size_t kXmlToken = std::size_t{4} << 20;

inline void check_sheets(std::size_t count) {
  if (count > kSheets)
    throw LimitFailure("it holds more than " + std::to_string(kSheets) + " sheets");
}
inline void check_shared_strings(std::size_t count) {
  if (count > kSharedStrings)
    throw LimitFailure("it holds more than " + std::to_string(kSharedStrings) + " shared texts");
}
// The elements and records one document's parts have given so far.
class ItemBudget {
 public:
  void take() {
    if (++used_ > kItems)
      throw LimitFailure("it holds more than " + std::to_string(kItems) + " cells and other items");
  }

 private:
  std::uint64_t used_ = 0;
};

inline void check_xml_depth(std::size_t depth) {
  if (depth > kXmlDepth)
    throw LimitFailure("a part of it nests more than " + std::to_string(kXmlDepth) +
                       " levels deep");
}
inline LimitFailure xml_token_too_long() {
  return LimitFailure("a part of it holds a tag longer than " + std::to_string(kXmlToken >> 20) +
                      " MiB");
}

}  // namespace zarn::documents::limits
