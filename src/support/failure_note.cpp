// note_failure: the one place a caught failure is written to standard error.
#include "support/failure_note.h"

#include <cstdio>

#include "support/user_error.h"

namespace zarn {

namespace {

std::string failure_text(const std::exception_ptr& failure) {
  if (!failure) return "no failure was given";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "a failure that is not an exception";
  }
}

}  // namespace

std::string failure_note_line(std::string_view given_up, const std::exception_ptr& failure) {
  std::string line = "zarn: ";
  line += given_up;
  line += ": ";
  line += failure_text(failure);
  return line;
}

bool app_closing(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const ClosedError&) {
    return true;
  } catch (...) {
    return false;
  }
}

void note_failure(std::string_view given_up, const std::exception_ptr& failure) noexcept {
  if (app_closing(failure)) return;  // work cut off by the app's end
  try {
    // One call per line: stdio locks the stream, so lines of two threads never interleave.
    std::string line = failure_note_line(given_up, failure) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    std::fputs("zarn: a failure could not be noted\n", stderr);
  }
  std::fflush(stderr);
}

}  // namespace zarn
