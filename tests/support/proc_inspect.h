#pragma once
// Small helpers for tests that start real processes and look at them in /proc.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "support/process_tree.h"

namespace zarn::testing {

// Writes a file and sets its mode (0755 for a script that may run).
inline void write_file(const std::filesystem::path& path, const std::string& text,
                       mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// The state letter, parent and process group of a process, or nothing once it is gone.
// Read with the app's own reader: a process may end between the open and the read,
// which a stream reports by throwing.
using ProcInfo = ProcessStat;
inline std::optional<ProcInfo> proc_info(pid_t pid) { return read_process_stat(pid); }

// True when the process has ended: gone, or a zombie that is not ours to reap.
inline bool has_ended(pid_t pid) {
  auto info = proc_info(pid);
  return !info || info->state == 'Z' || info->state == 'X';
}

// Live (non-zombie) processes whose process group is pgid.
inline int live_in_group(pid_t pgid) {
  int n = 0;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return 0;
  while (dirent* e = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0') continue;
    auto info = proc_info(static_cast<pid_t>(pid));
    if (info && info->pgrp == pgid && info->state != 'Z' && info->state != 'X') ++n;
  }
  ::closedir(dir);
  return n;
}

// Polls a condition until it holds or the deadline passes.
template <typename F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zarn::testing
