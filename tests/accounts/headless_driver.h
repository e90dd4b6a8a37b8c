#pragma once
// Drives a real zarn-headless process call by call, for tests that must act
// between calls (wait for a terminal, write with another program).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/json.h"

namespace zarn::testing {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(std::vector<std::string> env) {
    ChildSpec spec;
    spec.argv = {ZARN_HEADLESS_BIN};
    spec.env = std::move(env);
    spec.pipe_stdin = true;
    spec.pipe_stderr = false;
    host_ = ChildProcess::spawn(spec);
  }
  ~HeadlessDriver() {
    host_->close_stdin();
    host_->wait_for(std::chrono::seconds(10));
  }

  // One call; answers its reply line ({} when none came in time).
  json call(const std::string& cmd, const json& args = json::object(),
            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    int id = ++last_id_;
    host_->write_stdin(dump({{"id", id}, {"cmd", cmd}, {"args", args}}) + "\n");
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].value("id", 0) == id) return lines_[i];
      if (!read_more(deadline)) {
        ADD_FAILURE() << "no answer to " << cmd;
        return json::object();
      }
    }
  }

  // Change events printed so far (after reading what is there).
  int events() {
    read_more(std::chrono::steady_clock::now());
    int n = 0;
    for (const auto& l : lines_) n += l.contains("event") ? 1 : 0;
    return n;
  }

 private:
  bool read_more(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{host_->stdout_fd(), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return false;
      char buf[4096];
      ssize_t n = ::read(host_->stdout_fd(), buf, sizeof buf);
      if (n <= 0) return false;
      pending_.append(buf, static_cast<size_t>(n));
      bool got = false;
      for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
        lines_.push_back(json::parse(pending_.substr(0, nl)));
        pending_.erase(0, nl + 1);
        got = true;
      }
      if (got) return true;
    }
  }

  std::unique_ptr<ChildProcess> host_;
  std::vector<json> lines_;
  std::string pending_;
  int last_id_ = 0;
};

}  // namespace zarn::testing
