// Whether an id is one plain file-name component.
#include "support/path_component.h"

#include "support/user_error.h"

namespace zarn {

// Refuses the empty id and the two dot names before looking at any byte, since "." would name the
// parent itself and ".." the folder above it.
bool is_plain_component(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  for (char c : id)
    if (c == '\0' || c == '/' || c == '\\') return false;
  return true;
}

std::filesystem::path child_path(const std::filesystem::path& parent, std::string_view id) {
  // Every path under parent is built through this check, so an id with a slash, backslash or NUL
  // throws instead of adding a level or cutting the path.
  if (!is_plain_component(id)) throw UserError("that id cannot be used as a folder name");
  return parent / std::filesystem::path(std::string(id));
}

}  // namespace zarn
