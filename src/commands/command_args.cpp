// A command's arguments, decoded and checked against its table entry.
#include "commands/command_args.h"

namespace zarn {

const std::string& CommandArgs::text(std::string_view key) const {
  return object_.find(key)->get_ref<const std::string&>();
}

std::optional<std::string> CommandArgs::opt_text(std::string_view key) const {
  return zarn::opt_text(object_, key);
}

bool CommandArgs::boolean(std::string_view key) const { return object_.find(key)->get<bool>(); }

const json& CommandArgs::value(std::string_view key) const { return *object_.find(key); }

}  // namespace zarn
