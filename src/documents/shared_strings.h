#pragma once
// A workbook's table of shared texts, held compactly and capped.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "documents/read_limits.h"

namespace zarn::documents {

// A workbook's shared texts end to end in one buffer: a few bytes each
// beyond the text itself, since a small file can declare millions of them.
// Past limits::kSharedStrings the workbook is refused.
class SharedStrings {
 public:
  void add(std::string_view text) {
    limits::check_shared_strings(ends_.size() + 1);
    if (text_.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
      throw LimitFailure("its shared texts are too long");
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  void clear() {
    text_.clear();
    ends_.clear();
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace zarn::documents
