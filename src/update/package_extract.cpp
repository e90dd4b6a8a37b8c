// Unpacking an update package (a .tar.gz of the install tree) into a folder.
#include "update/package_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

#include "support/user_error.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace {

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    size_t end = path.find('/');
    std::string_view part = path.substr(0, end);
    if (!part.empty() && part != ".") out.push_back(part);
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return out;
}

bool has_dotdot(std::string_view path) {
  for (std::string_view part : components(path))
    if (part == "..") return true;
  return false;
}

// Whether a relative link target, read from the link's own folder, stays in
// the tree. ".." may only lead the target: after a named step it could climb
// back through another link.
bool link_stays_inside(std::string_view link_path, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  size_t steps = components(link_path).size();
  if (steps == 0) return false;
  size_t depth = steps - 1;
  bool named_step = false;
  for (std::string_view part : components(target)) {
    if (part == "..") {
      if (named_step || depth == 0) return false;
      --depth;
    } else {
      named_step = true;
    }
  }
  return true;
}

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

}  // namespace

std::optional<std::string> unsafe_entry(std::string_view path, std::string_view symlink_target,
                                        std::string_view hardlink_target) {
  if (path.empty() || path.front() == '/') return std::string("absolute path");
  if (has_dotdot(path)) return std::string("parent step");
  if (!hardlink_target.empty() && (hardlink_target.front() == '/' || has_dotdot(hardlink_target)))
    return std::string("hard link out of the tree");
  if (!symlink_target.empty() && !link_stays_inside(path, symlink_target))
    return std::string("link out of the tree");
  return std::nullopt;
}

void extract_package(std::string_view archive_bytes, const std::filesystem::path& dest) {
  std::unique_ptr<archive, ReadDeleter> in(archive_read_new());
  std::unique_ptr<archive, WriteDeleter> out(archive_write_disk_new());
  if (!in || !out) throw UserError(texts::kBadArchive);
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  // The entries are checked above before they reach the disk; libarchive's
  // own guards stay on as a second line. Absolute paths are ours (dest).
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS);
  if (archive_read_open_memory(in.get(), archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK)
    throw UserError(texts::kBadArchive);
  const std::filesystem::path root = std::filesystem::canonical(dest);
  bool any = false;
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(in.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) throw UserError(texts::kBadArchive);
    const char* raw_path = archive_entry_pathname(entry);
    std::string path = raw_path != nullptr ? raw_path : "";
    mode_t type = archive_entry_filetype(entry);
    const char* link = archive_entry_symlink(entry);
    const char* hard = archive_entry_hardlink(entry);
    // A hard link's own type may be left unset; it names a file of the tree.
    bool hard_link = hard != nullptr && (type == 0 || type == AE_IFREG);
    if (!hard_link && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      throw UserError(texts::kUnsafeEntry);
    if (type == AE_IFLNK && (link == nullptr || *link == '\0'))
      throw UserError(texts::kUnsafeEntry);
    if (unsafe_entry(path, type == AE_IFLNK ? link : "", hard != nullptr ? hard : ""))
      throw UserError(texts::kUnsafeEntry);
    if (components(path).empty()) continue;  // the tree's own "./"
    archive_entry_set_pathname(entry, (root / path).c_str());
    if (hard != nullptr) archive_entry_set_hardlink(entry, (root / hard).c_str());
    // Nothing installed runs as another user or is writable by everyone.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & ~mode_t(S_ISUID | S_ISGID | S_IWOTH));
    archive_entry_set_uid(entry, 0);
    archive_entry_set_gid(entry, 0);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK) throw UserError(texts::kUnsafeEntry);
    const void* block;
    size_t size;
    la_int64_t offset;
    while ((rc = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK)
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
        throw UserError(texts::kBadArchive);
    if (rc != ARCHIVE_EOF || archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      throw UserError(texts::kBadArchive);
    any = true;
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK || !any) throw UserError(texts::kBadArchive);
}

}  // namespace zarn::update
