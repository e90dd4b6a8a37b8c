#pragma once
// A command's arguments, decoded and checked against its table entry, so a
// body reads them by key without checking kinds again.
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace zarn {

enum class ArgKind { Text, OptText, Bool, Json };

struct ArgRule {
  const char* key;
  ArgKind kind;
};

// A command's arguments after decoding: every key its table entry names is
// present with the right kind (an optional text may be null or missing).
class CommandArgs {
 public:
  explicit CommandArgs(json object) : object_(std::move(object)) {}
  const std::string& text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const json& value(std::string_view key) const;

 private:
  json object_;
};

}  // namespace zarn
