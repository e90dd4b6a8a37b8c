// The per-user install: one folder per version and the link `current` to the one in use.
#include "update/user_install.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/user_error.h"
#include "update/package_extract.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersions = "versions";
constexpr const char* kCurrent = "current";

std::optional<fs::path> canonical_or_none(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // syncfs: every file just unpacked reaches the disk before the switch.
  ::syncfs(fd);
  ::fsync(fd);
  ::close(fd);
}

fs::path temp_name(const fs::path& dir, const std::string& stem) {
  std::string pattern = (dir / (stem + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw UserError(texts::install_failed(std::strerror(errno)));
  return pattern;
}

struct RemoveOnFailure {
  fs::path path;
  ~RemoveOnFailure() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

std::optional<UserInstall> find_user_install(const fs::path& data_dir, const fs::path& program,
                                             std::string_view running_version) {
  auto tree = canonical_or_none(data_dir / kVersions / std::string(running_version));
  auto current = canonical_or_none(data_dir / kCurrent);
  auto exe = canonical_or_none(program);
  if (!tree || !current || !exe || *tree != *current) return std::nullopt;
  std::error_code ec;
  if (!fs::is_symlink(data_dir / kCurrent, ec)) return std::nullopt;
  fs::path inside = exe->lexically_relative(*tree);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return UserInstall{data_dir, inside};
}

fs::path install_version(const UserInstall& install, std::string_view version,
                         std::string_view package_bytes) {
  const fs::path versions = install.data_dir / kVersions;
  if (::access(versions.c_str(), W_OK) != 0 || ::access(install.data_dir.c_str(), W_OK) != 0)
    throw UserError(texts::kNotWritable);

  std::error_code ec;
  const fs::path running = fs::read_symlink(install.data_dir / kCurrent, ec).filename();
  RemoveOnFailure incoming{temp_name(versions, ".incoming-")};
  extract_package(package_bytes, incoming.path);
  fs::path program = incoming.path / install.program_in_tree;
  if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0)
    throw UserError(texts::kNoProgram);
  sync_folder(incoming.path);

  // A folder of this version left by an earlier attempt was never switched to.
  const fs::path target = versions / std::string(version);
  fs::remove_all(target, ec);
  if (::rename(incoming.path.c_str(), target.c_str()) != 0)
    throw UserError(texts::install_failed(std::strerror(errno)));
  incoming.path.clear();
  sync_folder(versions);

  // The new link is made aside and renamed over current: at every moment
  // current names a whole tree, the old or the new.
  const std::string link_target = std::string(kVersions) + "/" + std::string(version);
  const fs::path link_aside = install.data_dir / (".current-" + std::string(version) + ".link");
  fs::remove(link_aside, ec);
  if (::symlink(link_target.c_str(), link_aside.c_str()) != 0 ||
      ::rename(link_aside.c_str(), (install.data_dir / kCurrent).c_str()) != 0) {
    int saved = errno;
    fs::remove(link_aside, ec);
    throw UserError(texts::install_failed(std::strerror(saved)));
  }
  sync_folder(install.data_dir);
  // Only the running tree (until the restart) and the new one are kept, and
  // no leftovers of attempts that were cut off.
  if (running.empty()) return install.data_dir / kCurrent / install.program_in_tree;
  for (const auto& entry : fs::directory_iterator(versions, ec)) {
    const fs::path name = entry.path().filename();
    if (name != running && name != fs::path(std::string(version))) fs::remove_all(entry.path(), ec);
  }
  return install.data_dir / kCurrent / install.program_in_tree;
}

}  // namespace zarn::update
