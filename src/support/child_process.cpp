// Child processes with explicit argv, environment and working directory.
//
// Starting one: everything the child needs (argv, environment, descriptors)
// is built before fork, because between fork and exec the child may make only
// async-signal-safe calls; it then leads its own session, takes a parent-death
// signal, resets signal handlers and mask, moves its pipe ends onto 0..2 and
// marks every other descriptor close-on-exec. Whether exec worked comes back
// through a close-on-exec status pipe: end of file is success, a record is
// the stage and errno that failed, so a bad program or folder is a sentence
// rather than an exit code 127 found later.
//
// Every fork happens on one thread that lives as long as the process, since
// the parent-death signal follows the thread that forked, not the process: a
// child forked on a short-lived worker would be killed when that worker ends.
//
// Invariants: a child is listed among the spawned ones before anyone can see
// it end (the list's lock is held across fork), and leaves the list only when
// reaped; a pid is signalled only while it is not reaped (kill and reap share
// one lock), so a kill never reaches a process that reused the pid. Orphans
// the process adopts (as a subreaper) are collected by a thread that sleeps
// until some child ends, and never touches a child on the list, which belongs
// to its ChildProcess.
#include "support/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "support/child_leftovers.h"
#include "support/process_tree.h"
#include "support/user_error.h"

extern char** environ;

namespace zarn {

namespace {

using Clock = std::chrono::steady_clock;

// What the child reports through the status pipe when it cannot exec.
enum class Stage : int { setup = 0, cwd = 1, exec = 2 };
struct ExecFailure {
  int stage;
  int error;
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string reason_text(int error) {
  std::string text = std::generic_category().message(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Writes to a pipe whose reader went away must fail with EPIPE, not end the process.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

int decode_status(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);  // always close-on-exec
  if (fd >= 0) return static_cast<int>(fd);
#else
  (void)pid;
#endif
  return -1;
}

int poll_timeout_ms(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left + 1, INT_MAX));
}

// The children spawned here and not yet reaped, with their mark entries. The
// lock is held across each fork, so a new child is listed before anything
// can see it end.
RankedMutex& spawned_mutex() {
  static auto* m = new RankedMutex(LockRank::SpawnedChildren);
  return *m;
}
std::map<pid_t, std::string>& spawned_children() {
  static auto* children = new std::map<pid_t, std::string>();
  return *children;
}

// Runs jobs on one thread that lives as long as the process, so that the
// parent-death signal of its children fires only when the process ends.
class ForkThread {
 public:
  ForkThread() {
    std::thread([this] { loop(); }).detach();
  }
  void run(const std::function<void()>& job) {
    std::packaged_task<void()> task(job);
    auto done = task.get_future();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      jobs_.push_back(std::move(task));
    }
    wake_.notify_one();
    done.get();
  }

 private:
  void loop() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      auto task = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
};

void on_fork_thread(const std::function<void()>& job) {
  static ForkThread* thread = []() -> ForkThread* {
    try {
      return new ForkThread();
    } catch (const std::system_error&) {
      return nullptr;  // the caller's thread forks instead, below
    }
  }();
  if (thread == nullptr) {
    job();  // no thread to spare: the child then follows the caller's thread
    return;
  }
  thread->run(job);
}

// Everything below runs in the forked child: only async-signal-safe calls.
[[noreturn]] void child_fail(int status_fd, Stage stage) {
  ExecFailure f{static_cast<int>(stage), errno};
  ssize_t n;
  do {
    n = ::write(status_fd, &f, sizeof f);
  } while (n < 0 && errno == EINTR);
  ::_exit(127);
}

[[noreturn]] void run_child(const char* program, char* const* argv, char* const* envp,
                            const char* cwd, const int sources[3], int status_fd, int max_fd,
                            pid_t parent) {
  ::setsid();
  // Dies with this process, even when it is killed; a parent already gone
  // would never send the signal.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);

  // Handlers and ignored signals of this process are not the program's business.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    ::sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  // Lift the sources above 0..2 first, so that a source which happens to be
  // 0, 1 or 2 is not overwritten before it is used.
  int lifted[3];
  for (int i = 0; i < 3; ++i) {
    lifted[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 3);
    if (lifted[i] < 0) child_fail(status_fd, Stage::setup);
  }
  for (int i = 0; i < 3; ++i)
    if (::dup2(lifted[i], i) < 0) child_fail(status_fd, Stage::setup);

      // Descriptors that some library opened without close-on-exec stay behind.
#ifdef SYS_close_range
  const bool marked = ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) == 0;
#else
  const bool marked = false;
#endif
  if (!marked) {
    for (int fd = 3; fd < max_fd; ++fd)
      if (fd != status_fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }

  if (cwd != nullptr && ::chdir(cwd) != 0) child_fail(status_fd, Stage::cwd);
  ::execve(program, argv, envp);
  child_fail(status_fd, Stage::exec);
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::spawn(const ChildLaunch& launch) {
  if (launch.argv.empty() || launch.argv[0].empty())
    throw UserError("no program was given to start");
  const std::string& name = launch.argv[0];
  for (const auto& a : launch.argv)
    if (has_nul(a))
      throw UserError("could not start " + name + ": an argument holds a NUL character");
  for (const auto& e : launch.env)
    if (has_nul(e))
      throw UserError("could not start " + name + ": an environment entry holds a NUL character");
  if (has_nul(launch.cwd.string()))
    throw UserError("could not start " + name + ": the folder name holds a NUL character");
  ignore_sigpipe_once();

  // A relative program path means the one the caller looked up, not one under the new folder.
  std::string program = name;
  if (!launch.cwd.empty() && program.find('/') != std::string::npos && program[0] != '/') {
    std::error_code ec;
    auto abs = std::filesystem::absolute(program, ec);
    if (!ec) program = abs.string();
  }

  std::vector<std::string> env = launch.env;
  std::string mark;
  if (!launch.ledger_dir.empty()) {
    mark = new_child_mark();
    set_env(env, kChildMarkKey, mark);
  }

  // Everything the child needs is built before fork: it may not allocate.
  std::vector<char*> argv;
  for (const auto& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string cwd = launch.cwd.string();
  struct rlimit lim {};
  int max_fd = 65536;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
    max_fd = static_cast<int>(std::min<rlim_t>(lim.rlim_cur, 65536));

  auto unix_failure = [&](const char* what) {
    return UserError("could not start " + name + ": " + what + " failed (" + reason_text(errno) +
                     ")");
  };

  // Descriptors: index 0 = parent end, 1 = child end.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
  int null_fd = -1;
  auto close_all = [&] {
    for (int* p : {in, out, err, status}) {
      close_fd(p[0]);
      close_fd(p[1]);
    }
    close_fd(null_fd);
  };
  auto make_pipe = [&](int fds[2], bool child_reads) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    fds[0] = child_reads ? p[1] : p[0];
    fds[1] = child_reads ? p[0] : p[1];
    return true;
  };
  bool ok = true;
  if (launch.pipe_stdin) ok = ok && make_pipe(in, true);
  if (launch.pipe_stdout) ok = ok && make_pipe(out, false);
  if (launch.pipe_stderr) ok = ok && make_pipe(err, false);
  ok = ok && ::pipe2(status, O_CLOEXEC) == 0;
  if (!ok) {
    auto e = unix_failure("pipe");
    close_all();
    throw e;
  }
  if (!launch.pipe_stdin || !launch.pipe_stdout || !launch.pipe_stderr) {
    null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) {
      auto e = unix_failure("opening /dev/null");
      close_all();
      throw e;
    }
  }
  int sources[3] = {launch.pipe_stdin ? in[1] : null_fd, launch.pipe_stdout ? out[1] : null_fd,
                    launch.pipe_stderr ? err[1] : null_fd};

  const std::string mark_entry = mark.empty() ? "" : std::string(kChildMarkKey) + "=" + mark;
  const pid_t parent = ::getpid();
  pid_t pid = -1;
  int fork_error = 0;
  on_fork_thread([&] {
    std::lock_guard<RankedMutex> guard(spawned_mutex());
    pid = ::fork();
    if (pid == 0)
      run_child(program.c_str(), argv.data(), envp.data(), cwd.empty() ? nullptr : cwd.c_str(),
                sources, status[1], max_fd, parent);
    if (pid < 0) {
      fork_error = errno;
      return;
    }
    spawned_children()[pid] = mark_entry;
  });
  if (pid < 0) {
    errno = fork_error;
    auto e = unix_failure("fork");
    close_all();
    throw e;
  }

  close_fd(in[1]);
  close_fd(out[1]);
  close_fd(err[1]);
  close_fd(status[1]);
  close_fd(null_fd);

  // The status pipe closes on a successful exec; otherwise it carries the failure.
  ExecFailure failure{};
  size_t got = 0;
  while (got < sizeof failure) {
    ssize_t n = ::read(status[0], reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close_fd(status[0]);
  if (got > 0) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard<RankedMutex> guard(spawned_mutex());
      spawned_children().erase(pid);
    }
    close_all();
    std::string reason = got == sizeof failure ? reason_text(failure.error) : "it ended at once";
    if (failure.stage == static_cast<int>(Stage::cwd))
      throw UserError("could not start " + name + " in the folder " + cwd + ": " + reason);
    throw UserError("could not start " + name + ": " + reason);
  }

  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  child->in_ = in[0];
  child->out_ = out[0];
  child->err_ = err[0];
  child->pidfd_ = open_pidfd(pid);
  child->mark_ = mark_entry;
  if (!mark.empty()) {
    // Named by the mark, so that a record never names two children.
    child->ledger_file_ = launch.ledger_dir / mark;
    record_child(child->ledger_file_, mark, pid, parent);
  }
  return child;
}

void ChildProcess::after_reaped() {
  {
    std::lock_guard<RankedMutex> guard(spawned_mutex());
    spawned_children().erase(pid_);
  }
  if (mark_.empty()) return;
  end_marked_descendants(mark_);
  remove_child_record(ledger_file_);
}

ChildProcess::~ChildProcess() {
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
  if (!try_wait()) {
    kill_group(SIGKILL);
    std::lock_guard<RankedMutex> guard(mutex_);
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    status_ = decode_status(raw);
    after_reaped();
  }
  close_fd(pidfd_);
}

bool ChildProcess::write_stdin(std::string_view bytes) {
  if (in_ < 0) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // EPIPE: the child closed its end or ended
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ChildProcess::close_stdin() { close_fd(in_); }

int ChildProcess::release_stdin() { return std::exchange(in_, -1); }

std::optional<int> ChildProcess::try_wait() {
  std::lock_guard<RankedMutex> guard(mutex_);
  if (status_) return status_;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) status_ = decode_status(raw);
  // Reaped elsewhere (SIGCHLD ignored, a stray waitpid(-1)): ended, code unknown.
  if (r < 0 && errno == ECHILD) status_ = -1;
  if (status_) after_reaped();
  return status_;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  auto tick = std::chrono::milliseconds(1);
  for (;;) {
    if (auto s = try_wait()) return s;
    if (Clock::now() >= deadline) return std::nullopt;
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      ::poll(&p, 1, poll_timeout_ms(deadline));
    } else {
      // Without a pid descriptor, look again at growing intervals.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      ::usleep(
          static_cast<useconds_t>(std::max<long long>(0, std::min(tick, left).count()) * 1000));
      tick = std::min(tick * 2, std::chrono::milliseconds(50));
    }
  }
}

void ChildProcess::kill_group(int signal_number) {
  std::lock_guard<RankedMutex> guard(mutex_);
  // Once reaped, the pid may belong to someone else.
  if (status_) return;
  if (::kill(-pid_, signal_number) != 0) ::kill(pid_, signal_number);
}

namespace {

// Whether `pid` is a child of ours that has ended and is not collected yet.
bool ended_uncollected(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 &&
         info.si_pid == pid;
}

// Sleeps until a child of this process ends, and collects the adopted orphans
// then: nothing wakes it while none ends. A child that is not ours to collect
// (one spawned here, or a library's) stays ended until its owner collects it;
// meanwhile the orphans are looked for at growing intervals.
[[noreturn]] void collect_adopted_children() {
  constexpr std::chrono::milliseconds kLongest{2000};
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      // No child at all, so no orphan either: look again later.
      std::this_thread::sleep_for(kLongest);
      continue;
    }
    reap_adopted_children();
    for (std::chrono::milliseconds pause{10}; ended_uncollected(info.si_pid);
         pause = std::min(pause * 2, kLongest)) {
      std::this_thread::sleep_for(pause);
      reap_adopted_children();
    }
  }
}

}  // namespace

void become_child_subreaper() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return;
    try {
      std::thread([] {
        // Named, so a look at the process's threads tells what wakes it.
        pthread_setname_np(pthread_self(), "zarn-reaper");
        collect_adopted_children();
      }).detach();
    } catch (const std::system_error&) {
      // Leftovers are still ended with their run, and collected then.
    }
  });
}

void reap_adopted_children() {
  const pid_t own_session = ::getsid(0);
  for (pid_t pid : child_process_ids(::getpid())) {
    auto stat = read_process_stat(pid);
    if (!stat || stat->state != 'Z' || stat->session == own_session) continue;
    std::lock_guard<RankedMutex> guard(spawned_mutex());
    if (spawned_children().count(pid) != 0) continue;
    int raw = 0;
    ::waitpid(pid, &raw, WNOHANG);
  }
}

void end_spawned_children() {
  std::map<pid_t, std::string> children;
  {
    std::lock_guard<RankedMutex> guard(spawned_mutex());
    children = spawned_children();
  }
  // Not reaped yet, so each pid and group id is still the child's own.
  for (const auto& [pid, mark] : children) ::kill(-pid, SIGKILL);
  for (const auto& [pid, mark] : children)
    if (!mark.empty()) end_marked_descendants(mark);
}

CapturedRun run_captured(const ChildLaunch& launch, std::chrono::milliseconds limit) {
  CapturedRun run;
  auto deadline = Clock::now() + limit;
  std::unique_ptr<ChildProcess> child;
  try {
    child = ChildProcess::spawn(launch);
  } catch (const UserError& e) {
    run.start_error = e.what();
    return run;
  }
  run.started = true;
  child->close_stdin();

  struct Stream {
    int fd;
    std::string* into;
  };
  std::vector<Stream> open;
  if (child->stdout_fd() >= 0) open.push_back({child->stdout_fd(), &run.out});
  if (child->stderr_fd() >= 0) open.push_back({child->stderr_fd(), &run.err});
  char buf[65536];

  // Reads whatever is ready; false when nothing was.
  auto read_ready = [&](int timeout_ms, bool with_exit_fd) {
    std::vector<pollfd> fds;
    for (const auto& s : open) fds.push_back({s.fd, POLLIN, 0});
    if (with_exit_fd && child->exit_fd() >= 0) fds.push_back({child->exit_fd(), POLLIN, 0});
    if (fds.empty()) return false;
    int n = ::poll(fds.data(), fds.size(), timeout_ms);
    if (n <= 0) return false;
    bool any = false;
    std::vector<Stream> still;
    for (size_t i = 0; i < open.size(); ++i) {
      if (fds[i].revents == 0) {
        still.push_back(open[i]);
        continue;
      }
      ssize_t got = ::read(open[i].fd, buf, sizeof buf);
      if (got > 0) {
        open[i].into->append(buf, static_cast<size_t>(got));
        any = true;
        still.push_back(open[i]);
      } else if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
        still.push_back(open[i]);
      }
      // 0 or another error: this stream has ended.
    }
    open = std::move(still);
    return any;
  };

  for (;;) {
    if (auto s = child->try_wait()) {
      run.status = *s;
      // Take what is already buffered and stop: a background job of the child
      // may keep the pipe open forever.
      while (!open.empty() && Clock::now() < deadline && read_ready(0, false)) {
      }
      return run;
    }
    if (Clock::now() >= deadline) break;
    int timeout = poll_timeout_ms(deadline);
    // Without a pid descriptor the loop must wake now and then to look.
    if (child->exit_fd() < 0) timeout = std::min(timeout, 20);
    if (open.empty() && child->exit_fd() < 0) {
      child->wait_for(std::chrono::milliseconds(timeout));
      continue;
    }
    read_ready(timeout, true);
  }

  run.timed_out = true;
  child->kill_group(SIGKILL);
  if (auto s = child->wait_for(std::chrono::seconds(5))) run.status = *s;
  return run;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  return env;
}

namespace {
bool has_key(const std::string& entry, std::string_view key) {
  return entry.size() > key.size() && entry[key.size()] == '=' &&
         std::string_view(entry).substr(0, key.size()) == key;
}
}  // namespace

void set_env(std::vector<std::string>& env, std::string_view key, std::string_view value) {
  std::string entry = std::string(key) + "=" + std::string(value);
  bool placed = false;
  for (auto it = env.begin(); it != env.end();) {
    if (has_key(*it, key)) {
      if (placed) {
        it = env.erase(it);
        continue;
      }
      *it = entry;
      placed = true;
    }
    ++it;
  }
  if (!placed) env.push_back(std::move(entry));
}

void unset_env(std::vector<std::string>& env, std::string_view key) {
  env.erase(
      std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return has_key(e, key); }),
      env.end());
}

std::string spawn_reason(const std::string& sentence, const std::string& program) {
  std::string prefix = "could not start " + program + ": ";
  return sentence.rfind(prefix, 0) == 0 ? sentence.substr(prefix.size()) : sentence;
}

}  // namespace zarn
