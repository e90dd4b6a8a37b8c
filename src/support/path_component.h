#pragma once
// Whether an id is one plain file-name component, and the path it names.
#include <filesystem>
#include <string_view>

namespace zarn {

// True for one plain file-name component: not empty, no NUL, no "/" or "\",
// not "." or "..". Ids that become folders or files pass through this.
bool is_plain_component(std::string_view id);

// parent / id, or UserError "that id cannot be used as a folder name".
std::filesystem::path child_path(const std::filesystem::path& parent, std::string_view id);

}  // namespace zarn
