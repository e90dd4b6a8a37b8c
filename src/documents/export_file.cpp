// Saving an export into the exports folder and opening it.
#include "documents/export_file.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "documents/export_names.h"
#include "lib/paths.h"
#include "platform/opener.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// A new file beside the target; its name starts with "." so no cleaned
// export name can match it.
int open_temporary(const std::filesystem::path& folder, const std::string& name,
                   std::filesystem::path& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", g_random_int());
    temp = folder / ("." + name + "." + suffix + ".part");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Replaces the target in one step: a link planted at its name is replaced,
// never followed, and a failed write leaves the earlier file as it was.
void write_replacing(const std::filesystem::path& folder, const std::string& name,
                     std::string_view bytes) {
  std::filesystem::path temp;
  int fd = open_temporary(folder, name, temp);
  if (fd < 0) throw UserError(error_text(last_error()));
  bool ok = write_all(fd, bytes);
  std::error_code failure = ok ? std::error_code() : last_error();
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = last_error();
  }
  if (ok && std::rename(temp.c_str(), (folder / name).c_str()) != 0) {
    ok = false;
    failure = last_error();
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw UserError(error_text(failure));
  }
}

}  // namespace

std::filesystem::path exports_dir() { return data_dir() / "exports"; }

std::string error_text(const std::error_code& error) {
  std::string text = lossy_utf8(error.message());
  return text.empty() ? "the system refused it" : text;
}

std::string save_export(const std::filesystem::path& folder, std::string_view name,
                        std::string_view bytes) {
  auto file_name = export_file_name(name);
  if (!file_name) throw UserError(kExportNameRefusedText);
  std::error_code ec = create_private_folders(folder);
  if (ec) throw UserError(error_text(ec));
  write_replacing(folder, *file_name, bytes);
  std::filesystem::path full = std::filesystem::absolute(folder / *file_name, ec);
  if (ec) full = folder / *file_name;
  std::string path_text = lossy_utf8(full.string());
  try {
    opener().open_path(full);
  } catch (const UserError& refused) {
    // The file is there all the same: the sentence says where.
    throw UserError(std::string(refused.what()) + ", but it is saved at " + path_text);
  }
  return path_text;
}

namespace commands {

CommandValue export_file(AppState&, const CommandArgs& args) {
  return json(save_export(exports_dir(), args.text("name"), args.text("contents")));
}

}  // namespace commands

}  // namespace zarn
