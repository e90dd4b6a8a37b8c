// What a child of this process may leave behind: its inherited mark and its process group's record.
#include "support/child_leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "support/child_process.h"
#include "support/json.h"
#include "support/process_tree.h"

namespace zarn {

namespace {

const ProcessStat& own_stat() {
  static const ProcessStat stat = read_process_stat(::getpid()).value_or(ProcessStat{});
  return stat;
}

bool owned_by_us(pid_t pid) {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

bool alive(const std::optional<ProcessStat>& stat) {
  return stat && stat->state != 'Z' && stat->state != 'X';
}

void kill_with_group(const ProcessStat& stat) {
  // A leftover that leads its own group may have started more in it.
  if (stat.pgrp == stat.pid) ::kill(-stat.pid, SIGKILL);
  ::kill(stat.pid, SIGKILL);
}

struct LedgerEntry {
  std::string mark;
  std::string boot;
  pid_t group = 0;
  std::uint64_t started = 0;
  pid_t host = 0;
  std::uint64_t host_started = 0;
};

void write_ledger(const std::filesystem::path& file, const LedgerEntry& e) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::trunc);
  out << dump({{"mark", e.mark},
               {"boot", e.boot},
               {"group", e.group},
               {"started", e.started},
               {"host", e.host},
               {"hostStarted", e.host_started}});
}

std::optional<LedgerEntry> read_ledger(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  json v = json::parse(text, nullptr, false);
  if (!v.is_object()) return std::nullopt;
  try {
    LedgerEntry e;
    e.mark = v.at("mark").get<std::string>();
    e.boot = v.at("boot").get<std::string>();
    e.group = v.at("group").get<pid_t>();
    e.started = v.at("started").get<std::uint64_t>();
    e.host = v.at("host").get<pid_t>();
    e.host_started = v.at("hostStarted").get<std::uint64_t>();
    if (e.group <= 0) return std::nullopt;
    return e;
  } catch (const std::exception&) {
    return std::nullopt;  // a record of another form is no record of ours
  }
}

}  // namespace

std::string new_child_mark() {
  static std::atomic<unsigned long> count{0};
  static const std::string boot = current_boot_id();
  return boot + "." + std::to_string(::getpid()) + "." + std::to_string(own_stat().start_ticks) +
         "." + std::to_string(++count);
}

void record_child(const std::filesystem::path& file, const std::string& mark, pid_t pid,
                  pid_t parent) {
  std::uint64_t started = read_process_stat(pid).value_or(ProcessStat{}).start_ticks;
  write_ledger(file, {mark, current_boot_id(), pid, started, parent, own_stat().start_ticks});
}

void end_marked_descendants(const std::string& mark_entry) {
  for (int round = 0; round < 200; ++round) {
    std::vector<ProcessStat> found;
    std::vector<pid_t> todo = child_process_ids(::getpid());
    std::set<pid_t> seen;
    while (!todo.empty()) {
      pid_t pid = todo.back();
      todo.pop_back();
      if (!seen.insert(pid).second) continue;
      auto stat = read_process_stat(pid);
      if (!alive(stat)) continue;
      if (environment_holds(pid, mark_entry)) found.push_back(*stat);
      for (pid_t child : child_process_ids(pid)) todo.push_back(child);
    }
    if (found.empty()) break;
    for (const auto& stat : found) kill_with_group(stat);
    ::usleep(2000);
  }
  reap_adopted_children();
}

void end_left_children(const std::filesystem::path& ledger_dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(ledger_dir, ec)) return;
  const std::string boot = current_boot_id();
  const pid_t self = ::getpid();
  std::vector<LedgerEntry> left;
  std::vector<std::filesystem::path> done;
  for (const auto& item : std::filesystem::directory_iterator(ledger_dir, ec)) {
    auto entry = read_ledger(item.path());
    if (entry && entry->boot == boot) {
      auto host = read_process_stat(entry->host);
      bool host_alive =
          entry->host != self && alive(host) && host->start_ticks == entry->host_started;
      if (host_alive) continue;
      left.push_back(*entry);
    }
    // Unreadable, from another boot (nothing of it can be alive) or ended below.
    done.push_back(item.path());
  }

  for (int round = 0; round < 200 && !left.empty(); ++round) {
    // A group counts while its leader is the recorded process or gone; a
    // leader with another start time means the id was taken again.
    std::vector<const LedgerEntry*> groups;
    for (const auto& e : left) {
      auto leader = read_process_stat(e.group);
      if (!leader || leader->start_ticks == e.started) groups.push_back(&e);
    }
    std::vector<ProcessStat> found;
    for (pid_t pid : all_process_ids()) {
      if (pid == self) continue;
      auto stat = read_process_stat(pid);
      if (!alive(stat) || !owned_by_us(pid)) continue;
      bool match = false;
      for (const auto* e : groups)
        if (stat->pgrp == e->group && stat->start_ticks >= e->started) match = true;
      for (const auto& e : left)
        if (!match && environment_holds(pid, std::string(kChildMarkKey) + "=" + e.mark))
          match = true;
      if (match) found.push_back(*stat);
    }
    if (found.empty()) break;
    for (const auto& stat : found) kill_with_group(stat);
    ::usleep(5000);
  }
  for (const auto& file : done) std::filesystem::remove(file, ec);
}

}  // namespace zarn
