/*
 * Checks failure_note_line, which builds "zarn: <what was given up>: <reason>" from an
 * exception_ptr, including one that is not an exception or is null, and note_failure, which writes
 * that line and a newline to stderr.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/failure_note.h"
#include "support/user_error.h"

namespace zarn {
namespace {

TEST(FailureNote, OneLineNamesWhatWasGivenUpAndWhy) {
  struct Case {
    std::exception_ptr failure;
    const char* line;
  } cases[] = {
      {std::make_exception_ptr(std::runtime_error("disk I/O error")),
       "zarn: save the typing state: disk I/O error"},
      {std::make_exception_ptr(UserError("no agents document a")),
       "zarn: save the typing state: no agents document a"},
      {std::make_exception_ptr(42),
       "zarn: save the typing state: a failure that is not an exception"},
      {nullptr, "zarn: save the typing state: no failure was given"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure_note_line("save the typing state", c.failure), c.line);

  ::testing::internal::CaptureStderr();
  try {
    throw std::runtime_error("database is locked");
  } catch (...) {
    // No exception is passed; inside the catch, note_failure takes the one being handled.
    note_failure("clear the busy flag");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zarn: clear the busy flag: database is locked\n");
}

}  // namespace
}  // namespace zarn
