/*
 * Checks user_sentence, which chooses the sentence shown for a failure: a UserError, or any class
 * derived from it, passes its own text through, while anything else gives kInternalFailureText. In
 * that second case, it also logs "zarn: <what was given up>: <reason>" to stderr. The cases pass
 * the failure explicitly, and the last test relies on the exception being handled instead.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/failure_sentence.h"
#include "support/user_error.h"

namespace zarn {
namespace {

// Shows that a class derived from UserError is also shown as it is.
struct Refusal : UserError {
  using UserError::UserError;
};

// Only a UserError's sentence reaches the page; every other failure is logged
// with what was given up, and the page gets the one sentence that says so.
TEST(FailureSentence, OnlyAUserErrorIsShownAsItIs) {
  struct Case {
    const char* what;
    std::exception_ptr failure;
    const char* sentence;
    const char* logged;
  } cases[] = {
      {"a user error", std::make_exception_ptr(UserError("that is not a company")),
       "that is not a company", ""},
      {"a kind of user error",
       std::make_exception_ptr(Refusal("the device owner check is not set up")),
       "the device owner check is not set up", ""},
      {"a runtime error",
       std::make_exception_ptr(std::runtime_error("sqlite3_step: disk I/O error at /home/u")),
       kInternalFailureText, "zarn: load the workspace: sqlite3_step: disk I/O error at /home/u\n"},
      {"a standard exception", std::make_exception_ptr(std::bad_alloc()), kInternalFailureText,
       "zarn: load the workspace: std::bad_alloc\n"},
      {"not an exception", std::make_exception_ptr(42), kInternalFailureText,
       "zarn: load the workspace: a failure that is not an exception\n"},
      {"no failure", nullptr, kInternalFailureText,
       "zarn: load the workspace: no failure was given\n"},
  };
  // Capturing stderr for each case keeps one case's logged line apart from the next.
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(user_sentence("load the workspace", c.failure), c.sentence) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged) << c.what;
  }
}

TEST(FailureSentence, TakesTheFailureBeingHandled) {
  ::testing::internal::CaptureStderr();
  std::string sentence;
  try {
    throw std::out_of_range("map::at");
  } catch (...) {
    // With no failure argument, user_sentence uses the exception being handled by this catch.
    sentence = user_sentence("read the profile");
  }
  EXPECT_EQ(sentence, kInternalFailureText);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zarn: read the profile: map::at\n");
}

}  // namespace
}  // namespace zarn
