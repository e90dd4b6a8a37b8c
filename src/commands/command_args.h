#pragma once
// A command's arguments, decoded and checked against its table entry, so a
// body reads them by key without checking kinds again.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace zarn {

enum class ArgKind { Text, OptText, Bool, Json };

struct ArgRule {
  const char* key;
  ArgKind kind;
};

// A command's arguments after decoding: every key its table entry names is
// present with the right kind (an optional text may be null or missing). A body
// that asks for a key its entry does not declare, or as another kind, hears a
// sentence naming the command (a UserError) rather than reading past the object.
class CommandArgs {
 public:
  // `command` and `rules` are its table entry's, which outlive every call.
  CommandArgs(const char* command, const std::vector<ArgRule>& rules, json object)
      : command_(command), rules_(&rules), object_(std::move(object)) {}
  const std::string& text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const json& value(std::string_view key) const;

 private:
  // The key's value when the entry declares it as one of `kinds` (any kind when
  // empty) and it is present; `kind` names it in the sentence otherwise.
  const json* declared(std::string_view key, std::initializer_list<ArgKind> kinds,
                       std::string_view kind, bool may_be_absent = false) const;

  const char* command_;
  const std::vector<ArgRule>* rules_;
  json object_;
};

}  // namespace zarn
