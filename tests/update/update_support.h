#pragma once
// Helpers of the update tests: archives made in memory, minisign keys and
// signatures made with the real minisign tool, and a shell's output.
#include <filesystem>
#include <string>
#include <vector>

#include "support/error_of.h"

namespace zarn::testing {

struct TarEntry {
  std::string path;
  char kind = 'f';    // f file, d folder, l symbolic link, h hard link, p pipe
  std::string data;   // a file's bytes, or a link's target
  unsigned mode = 0;  // the entry's permission bits; 0: 0755 for folders and bin/, else 0644
};

std::string make_tar_gz(const std::vector<TarEntry>& entries);

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// Runs a shell command line; answers its standard output and fails the
// test when it exits with another status than 0.
std::string run_checked(const std::string& command);
std::string quoted(const std::string& text);

struct MinisignKeys {
  std::filesystem::path secret, pub;
  std::string configured;  // base64 of the .pub file, as a build configures it
};
MinisignKeys make_minisign_keys(const std::filesystem::path& dir, const std::string& name);
// The .minisig text of file; legacy asks for the "Ed" form.
std::string minisign_sign(const MinisignKeys& keys, const std::filesystem::path& file,
                          const std::string& trusted_comment, bool legacy = false);

// Every path under root, relative, sorted.
std::vector<std::string> list_tree(const std::filesystem::path& root);

}  // namespace zarn::testing
