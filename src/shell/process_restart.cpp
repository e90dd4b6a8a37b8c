// Restarting the application in place (the process plugin's restart).
#include "shell/process_restart.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/shell_texts.h"
#include "support/user_error.h"

namespace zarn::shell {

namespace {
constexpr const char* kRestartMark = "ZARN_RESTARTED";

struct Launch {
  std::string program;
  std::vector<std::string> args;
  bool restarted = false;
};

Launch& launch() {
  static auto* l = new Launch();
  return *l;
}
}  // namespace

void remember_launch(int argc, char** argv) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) launch().program.assign(buf, static_cast<size_t>(n));
  for (int i = 0; i < argc; ++i) launch().args.emplace_back(argv[i]);
  // Still one thread here, so the environment may change.
  launch().restarted = getenv(kRestartMark) != nullptr;
  unsetenv(kRestartMark);
}

bool restarted() { return launch().restarted; }

std::string launched_program() { return launch().program; }

void set_restart_program(const std::string& program) { launch().program = program; }

void restart_process() {
  const Launch& l = launch();
  if (l.program.empty()) throw UserError(texts::restart_failed("the program file is not known"));
  std::vector<char*> argv;
  for (const auto& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(l.program.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  // Nothing this process holds open may leak into the new image: web
  // processes end when their sockets close, and the store reopens.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  std::string mark = std::string(kRestartMark) + "=1";
  envp.push_back(mark.data());
  envp.push_back(nullptr);
  execve(l.program.c_str(), argv.data(), envp.data());
  throw UserError(texts::restart_failed(std::strerror(errno)));
}

}  // namespace zarn::shell
