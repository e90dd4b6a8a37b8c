/*
 * Gives tests a throwaway folder, a thread-safe event recorder, an app wired to a real database
 * file with inline executors, a synchronous command caller and file and shell helpers. TestApp
 * builds its store, supervisor and host in its constructor from members declared before app, so
 * the folder and sink exist first and app is destroyed before them.
 */
#include "support/test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zarn::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarn-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX of the buffer in place and creates the folder, so path_
  // takes the returned name; failure aborts, since a test without its folder cannot go on.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

void RecordingSink::emit(std::string_view name, const json& payload) noexcept {
  // emit may be called from threads other than the test's, so every access to events_ takes the
  // same lock.
  std::lock_guard<std::mutex> guard(mutex_);
  events_.emplace_back(std::string(name), payload);
}

int RecordingSink::count(std::string_view name) const {
  std::lock_guard<std::mutex> guard(mutex_);
  int n = 0;
  for (const auto& e : events_)
    if (e.first == name) ++n;
  return n;
}

void RecordingSink::clear() {
  std::lock_guard<std::mutex> guard(mutex_);
  events_.clear();
}

TestApp::TestApp() {
  auto store = WorkspaceStore::open(db_path());
  app.store = store;
  app.supervisor = std::make_shared<AgentSupervisor>(events, store);
  // The host points at members of this TestApp, which are destroyed after app.
  app.host = Host{&events, &inline_executor, &inline_executor, &inline_executor};
}

CallResult call(AppState& app, const std::string& name, const json& args) {
  CallResult result;
  bool answered = false;
  // The inline executors answer before dispatch_command returns; if no answer comes, ok stays
  // false and error stays empty.
  ReplyToken reply([&](bool ok, const std::string& text) {
    answered = true;
    result.ok = ok;
    if (ok) {
      result.value = json::parse(text);
    } else {
      result.error = text;
    }
  });
  result.found = dispatch_command(app, name, args, std::move(reply));
  if (!result.found) result.error = command_not_found_text(name);
  (void)answered;
  return result;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string run_shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // When the shell cannot be started, the result is empty and *status is left untouched.
  if (pipe == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int rc = pclose(pipe);
  // Exit code of the shell, or -1 when it did not exit normally, such as on a signal.
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace zarn::testing
