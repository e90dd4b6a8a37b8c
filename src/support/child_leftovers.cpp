// What a child of this process may leave behind: its inherited mark and its process group's record.
#include "support/child_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
  if (stat.pid <= 1) return;  // kill(-1) or kill(0) would reach far more than this process
  // A marked leftover that leads its own group may have started more in it;
  // the group's id stays its own while it lives.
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

// A record is a few hundred bytes; anything longer is not one of ours.
constexpr std::size_t kRecordMax = 512;

// The ledger folder itself, never through a link: a link there could point
// the records, and their clearing, at any folder of the user.
int open_ledger_dir(const std::filesystem::path& dir) {
  return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void write_ledger(const std::filesystem::path& file, const LedgerEntry& e) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  int dir = open_ledger_dir(file.parent_path());
  if (dir < 0) return;
  int fd = ::openat(dir, file.filename().c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  ::close(dir);
  if (fd < 0) return;
  std::string text = dump({{"mark", e.mark},
                           {"boot", e.boot},
                           {"group", e.group},
                           {"started", e.started},
                           {"host", e.host},
                           {"hostStarted", e.host_started}});
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(fd, at, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
}

// At most kRecordMax bytes of a regular file, never waiting on a FIFO or a
// device and never following a link; nothing for anything else.
std::optional<std::string> read_record_text(int dir, const char* name) {
  int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size <= static_cast<off_t>(kRecordMax)) {
    char buf[kRecordMax + 1];
    std::size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = ::read(fd, buf + got, sizeof buf - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got <= kRecordMax) text.emplace(buf, got);
  }
  ::close(fd);
  return text;
}

// A record of this app: every field in its form, named by its own mark, and
// the mark naming the host that wrote it (as new_child_mark makes it).
std::optional<LedgerEntry> parse_ledger(const std::string& name, const std::string& text) {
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
    std::string host_part =
        e.boot + "." + std::to_string(e.host) + "." + std::to_string(e.host_started) + ".";
    if (e.mark != name || e.mark.rfind(host_part, 0) != 0 || e.boot.empty()) return std::nullopt;
    std::string count = e.mark.substr(host_part.size());
    if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    if (e.group <= 1 || e.host <= 1) return std::nullopt;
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

void remove_child_record(const std::filesystem::path& file) {
  int dir = open_ledger_dir(file.parent_path());
  if (dir < 0) return;
  ::unlinkat(dir, file.filename().c_str(), 0);
  ::close(dir);
}

void end_left_children(const std::filesystem::path& ledger_dir) {
  int dir = open_ledger_dir(ledger_dir);
  if (dir < 0) return;  // none, or not a folder of our own
  const std::string boot = current_boot_id();
  const pid_t self = ::getpid();
  std::set<std::string> marks;  // of the records whose host is gone
  std::vector<std::string> done;
  int copy = ::dup(dir);
  DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (listing == nullptr && copy >= 0) ::close(copy);
  if (listing != nullptr) {
    while (dirent* item = ::readdir(listing)) {
      std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      auto text = read_record_text(dir, name.c_str());
      auto entry = text ? parse_ledger(name, *text) : std::nullopt;
      if (!entry) continue;  // not ours: left as it is
      if (entry->boot == boot) {
        auto host = read_process_stat(entry->host);
        bool host_alive =
            entry->host != self && alive(host) && host->start_ticks == entry->host_started;
        if (host_alive) continue;
        marks.insert(entry->mark);
      }
      // From another boot (nothing of it can be alive) or ended below.
      done.push_back(name);
    }
    ::closedir(listing);
  }

  // Only a process that carries a record's mark in its own environment is
  // ended: a group id or pid on its own may have been taken by a stranger.
  for (int round = 0; round < 200 && !marks.empty(); ++round) {
    std::vector<ProcessStat> found;
    for (pid_t pid : all_process_ids()) {
      if (pid <= 1 || pid == self) continue;
      auto stat = read_process_stat(pid);
      if (!alive(stat) || !owned_by_us(pid)) continue;
      auto mark = environment_value(pid, kChildMarkKey);
      if (mark && marks.count(*mark) != 0) found.push_back(*stat);
    }
    if (found.empty()) break;
    for (const auto& stat : found) kill_with_group(stat);
    ::usleep(5000);
  }
  for (const auto& name : done) ::unlinkat(dir, name.c_str(), 0);
  ::close(dir);
}

}  // namespace zarn
