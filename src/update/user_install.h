#pragma once
// The per-user install: <data dir>/versions/<version>/ holds each unpacked
// install tree, and the link <data dir>/current names the one in use.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::update {

struct UserInstall {
  std::filesystem::path data_dir;
  std::filesystem::path program_in_tree;  // e.g. bin/zarn
};

// The install the running program belongs to: its file lies in
// versions/<running version>/ and current names that folder. Nothing otherwise
// (a build tree, a system package), which keeps the updater off.
std::optional<UserInstall> find_user_install(const std::filesystem::path& data_dir,
                                             const std::filesystem::path& program,
                                             std::string_view running_version);

// Unpacks the verified package as versions/<version>/ and then switches
// current to it in one rename. Answers the program to start through current.
// Throws UserError; until the switch, current and the tree it names are
// never touched.
std::filesystem::path install_version(const UserInstall& install, std::string_view version,
                                      std::string_view package_bytes);

}  // namespace zarn::update
