/*
 * Builds fixtures for the update tests: gzip-compressed tar archives assembled in memory with
 * libarchive, minisign key pairs and signatures made by running the minisign tool through a shell,
 * and small file and path helpers. make_minisign_keys must run before minisign_sign, because
 * signing reads the secret key file that make_minisign_keys wrote. Both go through run_checked,
 * which records a non-zero exit as a test failure but still returns the command's output.
 */
#include "update/update_support.h"

#include "support/test_support.h"

#include <archive.h>
#include <archive_entry.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zarn::testing {

namespace fs = std::filesystem;

std::string make_tar_gz(const std::vector<TarEntry>& entries) {
  // The archive is written into this fixed buffer of 8 << 20 bytes (8 MiB); used receives the
  // count of bytes written, and only that prefix is returned.
  std::vector<char> buffer(8 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    // Permissions resolve in three steps: 0755 for folders and 0644 otherwise, then files under
    // bin/ are raised to 0755, then a nonzero mode overrides both. Example: {"bin/zarn", 'f'} ends
    // at 0755, while {"bin/zarn", 'f', "", 0600} ends at 0600.
    archive_entry_set_perm(entry, e.kind == 'd' ? 0755 : 0644);
    const bool own_mode = e.mode != 0;
    switch (e.kind) {
      case 'd':
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case 'l':
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.data.c_str());
        break;
      case 'h':
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.data.c_str());
        break;
      case 'p':
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        // Links and pipes get no size here, so a regular-file header is the only one that
        // announces data.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        if (e.path.rfind("bin/", 0) == 0) archive_entry_set_perm(entry, 0755);
    }
    if (own_mode) archive_entry_set_perm(entry, e.mode);
    archive_write_header(a, entry);
    if (e.kind == 'f') archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string quoted(const std::string& text) {
  char* q = g_shell_quote(text.c_str());
  std::string out(q);
  g_free(q);
  return out;
}

std::string run_checked(const std::string& command) {
  int status = -1;
  std::string out = run_shell(command, &status);
  // EXPECT rather than ASSERT: a failing command is recorded with its text and output, and the
  // caller still gets what the command printed.
  EXPECT_EQ(status, 0) << command << "\n" << out;
  return out;
}

MinisignKeys make_minisign_keys(const fs::path& dir, const std::string& name) {
  MinisignKeys keys{dir / (name + ".key"), dir / (name + ".pub"), ""};
  // -W writes the secret key without a password and -f overwrites existing key files; stdin from
  // /dev/null keeps the tool from waiting on input.
  run_checked("minisign -G -W -f -p " + quoted(keys.pub) + " -s " + quoted(keys.secret) +
              " </dev/null >/dev/null");
  std::string pub = read_bytes(keys.pub);
  // configured holds the whole .pub file, comment line included, encoded as base64.
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(pub.data()), pub.size());
  keys.configured = b64;
  g_free(b64);
  return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const fs::path& file,
                          const std::string& trusted_comment, bool legacy) {
  fs::path sig = file.string() + ".minisig";
  // Removing the file first means a signature left from an earlier call can't be read back if this
  // run writes none.
  fs::remove(sig);
  run_checked(std::string("minisign -S -q") + (legacy ? " -l" : "") + " -s " + quoted(keys.secret) +
              " -t " + quoted(trusted_comment) + " -x " + quoted(sig) + " -m " + quoted(file) +
              " </dev/null");
  return read_bytes(sig);
}

std::vector<std::string> list_tree(const fs::path& root) {
  std::vector<std::string> out;
  // With the error_code constructor, a missing root yields the end iterator, so the list comes
  // back empty instead of throwing.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); ++it)
    out.push_back(fs::relative(it->path(), root).string());
  // Sorting lets tests compare trees without depending on directory iteration order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zarn::testing
