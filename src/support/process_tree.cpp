// Processes as /proc shows them: their identity, their children and their inherited marks.
#include "support/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace zarn {

namespace {

// Reads in 4096-byte pieces until read answers 0, so the file's size is never asked for; nothing
// when it cannot be opened, as for a process that has ended.
std::optional<std::string> read_small_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // Only EINTR retries; any other failure ends the loop like end of file, and what was read so
    // far is still returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::optional<pid_t> as_pid(const char* name) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(name, &end, 10);
  // Only a whole decimal number above zero counts, so "self", "." or "12a" in /proc answer
  // nothing, as does a value strtol cannot hold (errno set).
  if (end == name || *end != '\0' || errno != 0 || value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::vector<pid_t> pids_in_folder(const std::string& folder) {
  std::vector<pid_t> pids;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list, and entries that are not pids are skipped,
  // so "." and ".." never count.
  if (dir == nullptr) return pids;
  while (dirent* e = ::readdir(dir))
    if (auto pid = as_pid(e->d_name)) pids.push_back(*pid);
  ::closedir(dir);
  return pids;
}

}  // namespace

std::optional<ProcessStat> read_process_stat(pid_t pid) {
  auto text = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  // The name in parentheses may hold blanks and parentheses itself.
  size_t close = text->rfind(')');
  // The last ")" closes the name, so what follows starts with field 3; for "7 (a) b) S 1 7 7 ..."
  // the state read is 'S'.
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text->substr(close + 1));
  ProcessStat stat;
  stat.pid = pid;
  long skip = 0;
  // Fields 3 to 6 in order: state, parent pid, process group, session.
  rest >> stat.state >> stat.ppid >> stat.pgrp >> stat.session;
  // Fields 7 to 21, then the start time (field 22).
  for (int field = 7; field <= 21; ++field) rest >> skip;
  rest >> stat.start_ticks;
  // A missing or non-numeric field fails the stream, so a short line answers nothing rather than a
  // partly filled stat.
  if (!rest) return std::nullopt;
  return stat;
}

std::string current_boot_id() {
  auto text = read_small_file("/proc/sys/kernel/random/boot_id");
  // An unreadable file answers the empty text; otherwise the trailing newline and blanks are cut.
  if (!text) return "";
  while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
  return *text;
}

std::vector<pid_t> all_process_ids() { return pids_in_folder("/proc"); }

std::vector<pid_t> child_process_ids(pid_t pid) {
  std::vector<pid_t> children;
  std::string base = "/proc/" + std::to_string(pid) + "/task/";
  // Each thread's children file lists only the children that thread started, so the lists of all
  // threads are joined; a thread gone before its file is read is skipped.
  for (pid_t task : pids_in_folder(base)) {
    auto text = read_small_file(base + std::to_string(task) + "/children");
    if (!text) continue;
    std::istringstream list(*text);
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  return children;
}

namespace {

// Visits the entries of the process's starting environment until visit answers true.
template <class Visit>
bool any_environment_entry(pid_t pid, Visit visit) {
  // An unreadable environ, such as that of a process already gone, answers false, so
  // environment_value then answers nothing.
  auto text = read_small_file("/proc/" + std::to_string(pid) + "/environ");
  if (!text) return false;
  std::string_view all(*text);
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\0', at);
    // Entries are split at each NUL: "A=1\0B=2\0" visits "A=1" then "B=2"; a last entry with no
    // NUL runs to the end, and at then passes the size and ends the loop.
    if (end == std::string_view::npos) end = all.size();
    if (visit(all.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

bool environment_holds(pid_t pid, std::string_view entry) {
  // Whole entries are compared, so "K=V" does not match "K=VV".
  return any_environment_entry(pid, [&](std::string_view e) { return e == entry; });
}

std::optional<std::string> environment_value(pid_t pid, std::string_view key) {
  std::optional<std::string> value;
  any_environment_entry(pid, [&](std::string_view e) {
    // The key must be followed at once by '=': key HOME matches "HOME=/x" but not "HOMEDIR=/y" or
    // a bare "HOME"; "HOME=" gives an empty value that is still present.
    if (e.size() <= key.size() || e[key.size()] != '=' || e.substr(0, key.size()) != key)
      return false;
    value.emplace(e.substr(key.size() + 1));
    return true;
  });
  return value;
}

}  // namespace zarn
