#pragma once
// Child processes with explicit argv, environment and working directory.
// Pipes are close-on-exec, the child leads its own session (so a kill reaches
// its whole process group), and every wait is bounded by its caller.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/lock_order.h"

namespace zarn {

struct ChildLaunch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // the whole environment, "KEY=VALUE"
  std::filesystem::path cwd;      // empty: the parent's working directory
  bool pipe_stdin = false;        // otherwise /dev/null
  bool pipe_stdout = true;        // otherwise /dev/null
  bool pipe_stderr = true;        // otherwise /dev/null
  // When set, the child and everything it starts carry a mark, and its process
  // group is recorded in this folder until it is reaped. Its marked leftovers
  // are ended when it is reaped here, or by end_left_children at the next
  // start when this process was killed first.
  std::filesystem::path ledger_dir;
};

class ChildProcess {
 public:
  // Throws UserError with a sentence when the program cannot be started.
  static std::unique_ptr<ChildProcess> spawn(const ChildLaunch& launch);
  ~ChildProcess();  // kills the group if still running, and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  int stdout_fd() const { return out_; }
  int stderr_fd() const { return err_; }
  // Writes all of it; false when the child no longer reads (EPIPE) or stdin is closed.
  bool write_stdin(std::string_view bytes);
  void close_stdin();
  // Hands the input pipe over to the caller (-1 when there is none); the
  // process then neither writes nor closes it.
  int release_stdin();
  // The exit code (128 + signal number when killed by a signal), once it ended.
  std::optional<int> try_wait();
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // Sends the signal to the child's whole process group.
  void kill_group(int signal_number = 9);
  // Becomes readable (poll) once the child has ended; -1 when the system has no such descriptor.
  int exit_fd() const { return pidfd_; }

 private:
  ChildProcess() = default;
  void after_reaped();  // under mutex_
  pid_t pid_ = -1;
  std::string mark_;  // the mark's environment entry; empty when unmarked
  std::filesystem::path ledger_file_;
  int in_ = -1, out_ = -1, err_ = -1;
  int pidfd_ = -1;
  std::optional<int> status_;
  RankedMutex mutex_{LockRank::ChildProcess};  // guards reaping against a kill of a reused pid
};

// Every child is started from one long-lived thread and dies with this
// process (the parent-death signal follows the thread that forked it).
//
// Makes this process the reaper of the orphans its children leave behind, so
// that leftovers that left the child's group are still found and ended, and
// starts collecting those orphans once they end (its thread sleeps until a
// child ends). Children spawned here are never collected by it: their own
// handle reaps them.
void become_child_subreaper();
// Collects adopted orphans that have ended (never a child of this process's own
// session, which a library may be waiting for).
void reap_adopted_children();
// Kills every live child spawned here, its group and its marked descendants;
// for the end of the process.
void end_spawned_children();

// Runs a program to its end (or the limit), capturing both outputs.
struct CapturedRun {
  bool started = false;    // false: could not be started (start_error says why)
  bool timed_out = false;  // cut off at the limit; the group was killed
  int status = -1;
  std::string out, err;
  std::string start_error;
};
CapturedRun run_captured(const ChildLaunch& launch, std::chrono::milliseconds limit);

// The process's environment as "KEY=VALUE" entries.
std::vector<std::string> current_environment();
// Sets (replacing) or removes one variable in an environment list.
void set_env(std::vector<std::string>& env, std::string_view key, std::string_view value);
void unset_env(std::vector<std::string>& env, std::string_view key);

// The system's reason from a start failure's sentence ("could not start <program>: <reason>").
std::string spawn_reason(const std::string& sentence, const std::string& program);

}  // namespace zarn
