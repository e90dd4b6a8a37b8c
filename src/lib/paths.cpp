// The data directory, the database path and the move from the former directory.
#include "lib/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lib/app_identity.h"
#include "support/text.h"

namespace zarn {

namespace {
// An empty variable yields an empty string, not nullopt.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> account_home_directory() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit, so 16384 bytes is used instead.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Nothing is answered when the lookup fails, finds no entry or the entry has no home directory.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr)
    return std::nullopt;
  return std::string(found->pw_dir);
}
}  // namespace

// The path is built one component at a time; for "/a/b" it tries "/a" and "/a/b". The root, ".",
// ".." and empty components are appended to the path but never created. A folder that already
// exists keeps its mode.
std::error_code create_private_folders(const std::filesystem::path& dir) {
  std::filesystem::path built;
  for (const auto& part : dir) {
    built /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
      return {errno, std::generic_category()};
  }
  std::error_code ec;
  // A component that exists as a file passes the loop as EEXIST; this check then reports it as not
  // a directory.
  if (!std::filesystem::is_directory(dir, ec))
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

namespace {
void tighten(const std::filesystem::path& p, mode_t wanted, mode_t type) {
  struct stat st {};
  // lstat sees a symbolic link as a link, so it never matches the type and is never changed.
  if (::lstat(p.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != type) return;
  // Only the permission bits are compared, and chmod runs only when they differ.
  if ((st.st_mode & 07777) != wanted) ::chmod(p.c_str(), wanted);
}
}  // namespace

void make_data_dir_private(const std::filesystem::path& data_dir) {
  // An empty data directory is the working directory, which is not ours to change.
  if (!data_dir.empty()) tighten(data_dir, 0700, S_IFDIR);
  for (const char* folder : kPrivateFolders) tighten(data_dir / folder, 0700, S_IFDIR);
  std::filesystem::path db = data_dir / kWorkspaceFiles[0];
  // O_EXCL creates the file only when it is missing, and O_NOFOLLOW refuses to create it through a
  // link.
  int fd = ::open(db.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* file : kWorkspaceFiles) tighten(data_dir / file, 0600, S_IFREG);
}

PathInputs read_path_inputs() {
  return PathInputs{env("ZDX_HOME"), env("XDG_DATA_HOME"), env("HOME"), account_home_directory()};
}

std::optional<std::string> home_directory(const PathInputs& in) {
  if (in.home && !in.home->empty()) return in.home;
  if (in.account_home && !in.account_home->empty()) return in.account_home;
  return std::nullopt;
}

std::optional<std::string> zdx_home_text(const PathInputs& in) {
  // ZDX_HOME wins even when it is empty or relative; an empty one makes the working directory the
  // data directory.
  if (in.zdx_home && is_valid_utf8(*in.zdx_home)) return in.zdx_home;
  return std::nullopt;
}

std::filesystem::path data_dir_for(const PathInputs& in) {
  if (auto z = zdx_home_text(in)) return std::filesystem::path(*z);
  // XDG_DATA_HOME is used only when it is an absolute path.
  if (in.xdg_data_home && !in.xdg_data_home->empty() && (*in.xdg_data_home)[0] == '/')
    return std::filesystem::path(*in.xdg_data_home) / kAppIdentifier;
  if (auto h = home_directory(in))
    return std::filesystem::path(*h) / ".local/share" / kAppIdentifier;
  // When there is no home directory at all, the path falls back to one relative to the working
  // directory.
  return std::filesystem::path(".") / ".local/share" / kAppIdentifier;
}

std::filesystem::path data_dir() { return data_dir_for(read_path_inputs()); }

std::filesystem::path database_path() { return data_dir() / "zdx.sqlite3"; }

void migrate_legacy_data_dir(const std::filesystem::path& new_dir) {
  std::filesystem::path parent = new_dir.parent_path();
  if (parent.empty()) return;
  std::filesystem::path old_dir = parent / kFormerAppIdentifier;
  struct stat st {};
  // Nothing moves when the new directory exists or the old one holds no database, and the result
  // of the rename is ignored.
  if (::stat(new_dir.c_str(), &st) == 0) return;
  if (::stat((old_dir / "zdx.sqlite3").c_str(), &st) != 0) return;
  (void)std::rename(old_dir.c_str(), new_dir.c_str());
}

}  // namespace zarn
