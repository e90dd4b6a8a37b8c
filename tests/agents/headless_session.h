#pragma once
// Drives the headless host as a child process: one JSON call a line in,
// answers (and change events, which are skipped) out.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>

#include "runtime/line_reader.h"
#include "support/child_process.h"
#include "support/json.h"
#include "support/proc_inspect.h"

namespace zarn::testing {

class HeadlessSession {
 public:
  explicit HeadlessSession(std::vector<std::string> env, std::filesystem::path cwd = {}) {
    ChildLaunch launch;
    launch.cwd = std::move(cwd);
    launch.argv = {ZARN_HEADLESS_BIN};
    launch.env = std::move(env);
    launch.pipe_stdin = true;
    launch.pipe_stderr = false;
    child_ = ChildProcess::spawn(launch);
    reader_ = std::make_unique<LineReader>(child_->stdout_fd(), child_->exit_fd(),
                                           [this] { return child_->try_wait().has_value(); });
  }
  ~HeadlessSession() { finish(); }

  // The answer to one call: {"id", "ok", "value"/"error"}.
  json call(const std::string& cmd, const json& args = json::object()) {
    int id = ++next_id_;
    child_->write_stdin(dump({{"id", id}, {"cmd", cmd}, {"args", args}}) + "\n");
    std::string line;
    while (reader_->next(line)) {
      json message = json::parse(line);
      if (message.contains("id") && message["id"] == id) return message;
    }
    ADD_FAILURE() << "the host ended before answering " << cmd;
    return json::object();
  }

  json state() { return call("get_state")["value"]; }
  pid_t pid() const { return child_->pid(); }

  // Many calls of one command written at once, so the host serves them back
  // to back; answers in order.
  std::vector<json> calls(const std::string& cmd, const std::vector<json>& each_args) {
    std::string lines;
    int first = next_id_ + 1;
    for (const auto& args : each_args)
      lines += dump({{"id", ++next_id_}, {"cmd", cmd}, {"args", args}}) + "\n";
    child_->write_stdin(lines);
    std::vector<json> answers;
    std::string line;
    while (answers.size() < each_args.size() && reader_->next(line)) {
      json message = json::parse(line);
      if (message.contains("id") && message["id"] == first + static_cast<int>(answers.size()))
        answers.push_back(message);
    }
    EXPECT_EQ(answers.size(), each_args.size()) << "the host ended before answering every " << cmd;
    return answers;
  }

  // The same, for a call that must not hang the host: past the limit the host
  // is killed and the call fails the test.
  json call_within(std::chrono::milliseconds limit, const std::string& cmd,
                   const json& args = json::object()) {
    auto answer = std::async(std::launch::async, [&] { return call(cmd, args); });
    if (answer.wait_for(limit) == std::future_status::ready) return answer.get();
    child_->kill_group(SIGKILL);
    answer.wait();
    ADD_FAILURE() << cmd << " did not answer within " << limit.count() << " ms";
    return json::object();
  }

  // Ends the host as a crash would: SIGKILL to the host process alone.
  void kill_host() {
    ::kill(child_->pid(), SIGKILL);
    EXPECT_TRUE(child_->wait_for(std::chrono::seconds(20)).has_value());
    child_.reset();
  }

  // Sends the host a signal to end, and waits for its end.
  void signal_host(int number) {
    ::kill(child_->pid(), number);
    EXPECT_TRUE(child_->wait_for(std::chrono::seconds(20)).has_value()) << "the host did not end";
    child_.reset();
  }

  // Closes the input; the host ends once every call is answered.
  void finish() {
    if (!child_) return;
    child_->close_stdin();
    EXPECT_TRUE(child_->wait_for(std::chrono::seconds(20)).has_value()) << "the host did not end";
    child_.reset();
  }

 private:
  std::unique_ptr<ChildProcess> child_;
  std::unique_ptr<LineReader> reader_;
  int next_id_ = 0;
};

inline json find_by_id(const json& docs, const std::string& id) {
  for (const auto& d : docs)
    if (d.value("id", "") == id) return d;
  return json();
}

// Every run is over and written, and no agent is busy any more: the run's
// entry goes before its documents are written.
inline bool run_ended(const json& state) {
  for (const auto& run : state["runs"])
    if (run.value("status", "") == "running") return false;
  for (const auto& agent : state["agents"])
    if (agent.value("busy", false)) return false;
  return true;
}

// Live processes whose command line mentions the text.
inline int live_processes_mentioning(const std::string& text) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(text) == std::string::npos) continue;
    if (!has_ended(static_cast<pid_t>(std::stol(name)))) ++n;
  }
  return n;
}

}  // namespace zarn::testing
