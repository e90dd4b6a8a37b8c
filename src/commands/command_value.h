#pragma once
// What a command answers when it succeeds.
#include <string>
#include <utility>

#include "support/json.h"

namespace zarn {

// A command's successful answer: a JSON value, or JSON text already written
// (for answers built straight from stored text).
class CommandValue {
 public:
  CommandValue(json value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  CommandValue(std::nullptr_t) : value_(nullptr) {}       // NOLINT
  static CommandValue from_text(std::string text) {
    CommandValue v(nullptr);
    v.text_ = std::move(text);
    v.is_text_ = true;
    return v;
  }
  std::string text() && { return is_text_ ? std::move(text_) : dump(value_); }

 private:
  json value_;
  std::string text_;
  bool is_text_ = false;
};

}  // namespace zarn
