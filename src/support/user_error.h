#pragma once
#include <stdexcept>
#include <string>

namespace zarn {

// A failure meant for the user: its message is one sentence, shown unchanged.
class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& sentence) : std::runtime_error(sentence) {}
};

}  // namespace zarn
