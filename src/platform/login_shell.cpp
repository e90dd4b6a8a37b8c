// The search path a user's own terminal would have, and the tools along it.
#include "platform/login_shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "lib/paths.h"
#include "support/child_process.h"
#include "support/failure_note.h"
#include "support/path_component.h"
#include "support/text.h"

namespace zarn {

namespace {

// The PATH is printed between two markers so that text the start-up files print before or after it
// can be cut away.
constexpr std::string_view kMarker = "__ZDX__";
constexpr const char* kPrintPath = "printf '__ZDX__%s__ZDX__' \"$PATH\"";
// A start-up file or a tool that never ends must not hold up its callers.
constexpr std::chrono::milliseconds kLoginShellLimit{10000};
constexpr std::chrono::milliseconds kProbeLimit{30000};

// Unset gives nullopt, while a variable set to the empty string gives an empty string.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// Test builds may replace the shell, the fixed folders and the time limits.
std::optional<std::string> test_knob([[maybe_unused]] const char* name) {
#ifdef ZARN_TEST_BUILD
  return env_text(name);
#else
  return std::nullopt;
#endif
}

// Only a whole positive decimal counts: "250" gives 250 ms, while "250ms", "", "0" or "-5" give
// the fallback. Outside test builds the fallback is returned every time.
std::chrono::milliseconds limit_knob(const char* name, std::chrono::milliseconds fallback) {
  auto text = test_knob(name);
  if (!text) return fallback;
  char* end = nullptr;
  long long ms = std::strtoll(text->c_str(), &end, 10);
  if (end == text->c_str() || *end != '\0' || ms <= 0) return fallback;
  return std::chrono::milliseconds(ms);
}

// Pieces are appended to out and empty ones are kept: "a::b" adds "a", "", "b", and "" adds one
// empty piece. Callers skip the empty ones later.
void split_into(std::string_view text, std::vector<std::string>& out) {
  size_t start = 0;
  for (;;) {
    size_t colon = text.find(':', start);
    // For the last piece colon is npos, and substr with npos takes the rest of the text.
    out.emplace_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) return;
    start = colon + 1;
  }
}

// Takes the text between the first two markers: "hello__ZDX__/usr/bin:/bin__ZDX__" gives
// "/usr/bin:/bin". A single marker gives nullopt.
std::optional<std::string> between_markers(const std::string& text) {
  size_t first = text.find(kMarker);
  if (first == std::string::npos) return std::nullopt;
  size_t start = first + kMarker.size();
  size_t second = text.find(kMarker, start);
  if (second == std::string::npos) return std::nullopt;
  return text.substr(start, second - start);
}

// The knob replaces the fixed folders entirely; set but empty, it yields one empty folder, which
// the merge drops.
std::vector<std::string> tool_folders() {
  if (auto knob = test_knob("ZDX_TEST_TOOL_FOLDERS")) {
    std::vector<std::string> folders;
    split_into(*knob, folders);
    return folders;
  }
  return fixed_tool_folders();
}

// A failing shell run is noted and treated as no shell output, so the result still holds the
// process PATH, ~/.local/bin and the tool folders.
std::string compute_login_path() {
  std::string shell = test_knob("ZDX_TEST_LOGIN_SHELL").value_or(account_login_shell());
  auto limit = limit_knob("ZDX_TEST_LOGIN_SHELL_MS", kLoginShellLimit);
  std::optional<std::string> shell_out;
  try {
    shell_out = run_login_shell(shell, current_environment(), limit);
  } catch (const std::exception&) {
    note_failure("read the login shell's PATH");
    shell_out.reset();
  }
  return merge_login_path(shell_out, env_text("PATH"), home_directory(read_path_inputs()),
                          tool_folders());
}

}  // namespace

std::vector<std::string> fixed_tool_folders() {
  return {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};
}

// Order is the shell's PATH, the process PATH, the home's .local/bin, then the fixed folders. The
// first copy of an entry wins and empty entries are dropped. For example, shell "/a:/usr/bin",
// process "/usr/bin:/b", home "/h" and fixed {"/usr/bin", "/bin"} give
// "/a:/usr/bin:/b:/h/.local/bin:/bin".
std::string merge_login_path(const std::optional<std::string>& shell_stdout,
                             const std::optional<std::string>& process_path,
                             const std::optional<std::string>& home,
                             const std::vector<std::string>& fixed_folders) {
  std::vector<std::string> entries;
  if (shell_stdout) {
    if (auto shell_path = between_markers(lossy_utf8(*shell_stdout)))
      split_into(*shell_path, entries);
  }
  // A process PATH that is not valid UTF-8 is skipped whole, while the shell's output is converted
  // lossily.
  if (process_path && is_valid_utf8(*process_path)) split_into(*process_path, entries);
  // Without a home the entry is the relative ".local/bin".
  entries.push_back(home ? (std::filesystem::path(*home) / ".local/bin").string() : ".local/bin");
  entries.insert(entries.end(), fixed_folders.begin(), fixed_folders.end());

  std::string joined;
  std::unordered_set<std::string> seen;
  for (auto& entry : entries) {
    if (entry.empty() || !seen.insert(entry).second) continue;
    if (!joined.empty()) joined += ':';
    joined += entry;
  }
  return joined;
}

std::string account_login_shell() {
  // sysconf returns -1 when there is no fixed size, so 16384 bytes are used. A failed lookup or an
  // empty shell field gives /bin/sh.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_shell != nullptr && found->pw_shell[0] != '\0')
    return found->pw_shell;
  return "/bin/sh";
}

std::optional<std::string> run_login_shell(const std::string& shell,
                                           const std::vector<std::string>& env,
                                           std::chrono::milliseconds limit) {
  ChildLaunch launch;
  // -l and -i make both login and interactive start-up files run before the command prints PATH.
  launch.argv = {shell, "-l", "-i", "-c", kPrintPath};
  launch.env = env;
  CapturedRun run = run_captured(launch, limit);
  // Cut off counts as not run: whatever it printed so far is not trusted.
  if (!run.started || run.timed_out) return std::nullopt;
  // The output is returned whatever the exit status; the markers decide what is used.
  return run.out;
}

std::string login_path() {
  static std::once_flag once;
  static const std::string* value = nullptr;  // kept for the life of the process
  // Concurrent first callers wait on one computation. If it throws, the fallback has neither the
  // shell's PATH nor the home, so its .local/bin entry is relative.
  std::call_once(once, [] {
    std::string computed;
    try {
      computed = compute_login_path();
    } catch (const std::exception&) {
      note_failure("work out the login PATH");
      computed = merge_login_path(std::nullopt, env_text("PATH"), std::nullopt, tool_folders());
    }
    value = new std::string(std::move(computed));
  });
  return *value;
}

std::vector<std::string> login_child_env() {
  auto env = current_environment();
  set_env(env, "PATH", login_path());
  return env;
}

std::optional<std::string> find_tool_in(std::string_view name, std::string_view search_path) {
  // A name with a slash would walk out of the folder.
  if (!is_plain_component(name)) return std::nullopt;
  std::vector<std::string> folders;
  split_into(search_path, folders);
  for (const auto& folder : folders) {
    // An empty folder is skipped rather than taken as the current directory.
    if (folder.empty()) continue;
    std::string candidate = (std::filesystem::path(folder) / std::string(name)).string();
    struct stat st {};
    // The first regular file in path order wins; stat follows symlinks, and the execute bit is not
    // checked.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
  }
  return std::nullopt;
}

json probe_tool_at(const std::string& path, const std::vector<std::string>& env,
                   std::chrono::milliseconds limit) {
  ChildLaunch launch;
  launch.argv = {path, "--version"};
  launch.env = env;
  CapturedRun run = run_captured(launch, limit);
  std::string version;
  // The version is the trimmed output whatever the exit status, and empty when the tool did not
  // start or ran out of time.
  if (run.started && !run.timed_out) version = trim_white(lossy_utf8(run.out));
  return json{{"path", path}, {"version", version}};
}

json probe_tool_in(std::string_view name, std::string_view search_path,
                   std::chrono::milliseconds limit) {
  auto found = find_tool_in(name, search_path);
  // A tool that is not found gives JSON null. One that is found runs with PATH set to the same
  // search path it was found on.
  if (!found) return nullptr;
  auto env = current_environment();
  set_env(env, "PATH", search_path);
  return probe_tool_at(*found, env, limit);
}

json probe_tool(std::string_view name) {
  try {
    return probe_tool_in(name, login_path(), limit_knob("ZDX_TEST_PROBE_MS", kProbeLimit));
  } catch (const std::exception&) {
    note_failure("probe a tool");
    return nullptr;
  }
}

}  // namespace zarn
