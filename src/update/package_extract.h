#pragma once
// Unpacking an update package (a .tar.gz of the install tree) into a folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::update {

// Why an entry may not be unpacked: an absolute path, a ".." step, a link
// that leads out of the tree. The link targets are empty for other entries.
// Nothing when it may.
std::optional<std::string> unsafe_entry(std::string_view path, std::string_view symlink_target,
                                        std::string_view hardlink_target);

// Unpacks the archive bytes into dest, an empty folder; throws UserError and
// leaves whatever was written for the caller to remove when any entry is
// refused or the archive is damaged.
void extract_package(std::string_view archive_bytes, const std::filesystem::path& dest);

}  // namespace zarn::update
