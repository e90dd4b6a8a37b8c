// A command's arguments, decoded and checked against its table entry.
#include "commands/command_args.h"

#include <algorithm>

#include "support/user_error.h"

namespace zarn {

// Throws when the key is undeclared, is declared as a kind not in kinds, or is absent without
// may_be_absent. For example, text("id") on put_doc throws "command put_doc has no text argument
// id".
const json* CommandArgs::declared(std::string_view key, std::initializer_list<ArgKind> kinds,
                                  std::string_view kind, bool may_be_absent) const {
  auto rule =
      std::find_if(rules_->begin(), rules_->end(), [&](const ArgRule& r) { return r.key == key; });
  auto it = object_.find(key);
  bool fits = rule != rules_->end() && (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(),
                                                                       rule->kind) != kinds.end());
  if (!fits || (it == object_.end() && !may_be_absent))
    throw UserError("command " + std::string(command_) + " has no " + std::string(kind) +
                    "argument " + std::string(key));
  return it == object_.end() ? nullptr : &*it;
}

const std::string& CommandArgs::text(std::string_view key) const {
  return declared(key, {ArgKind::Text}, "text ")->get_ref<const std::string&>();
}

std::optional<std::string> CommandArgs::opt_text(std::string_view key) const {
  // This call is made only for its check; afterwards a null or missing value reads as no text.
  declared(key, {ArgKind::Text, ArgKind::OptText}, "text ", true);
  return zarn::opt_text(object_, key);
}

bool CommandArgs::boolean(std::string_view key) const {
  return declared(key, {ArgKind::Bool}, "true-or-false ")->get<bool>();
}

// An empty kinds list accepts any declared kind, and the empty kind word gives the message "has no
// argument <key>".
const json& CommandArgs::value(std::string_view key) const { return *declared(key, {}, ""); }

}  // namespace zarn
