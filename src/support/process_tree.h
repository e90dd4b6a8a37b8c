#pragma once
// Processes as /proc shows them: their identity (so that a reused pid is told
// apart), their children and the marks they inherited in their environment.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

struct ProcessStat {
  pid_t pid = 0;
  char state = '?';  // 'Z' for a zombie
  pid_t ppid = 0;
  pid_t pgrp = 0;
  pid_t session = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot; with the boot id it names one process
};
std::optional<ProcessStat> read_process_stat(pid_t pid);

// This boot of the machine, empty when the system does not say.
std::string current_boot_id();
// Every process id in /proc.
std::vector<pid_t> all_process_ids();
// The children of every thread of the process.
std::vector<pid_t> child_process_ids(pid_t pid);
// Whether the process's starting environment holds exactly this "KEY=VALUE" entry.
bool environment_holds(pid_t pid, std::string_view entry);
// The value of the first entry for the key in the process's starting environment.
std::optional<std::string> environment_value(pid_t pid, std::string_view key);

}  // namespace zarn
