#pragma once
// user_sentence: what the page is shown of a failure, and the log of any that
// is not the user's.
#include <exception>
#include <string>
#include <string_view>

namespace zarn {

// What the user is told of a failure that is not meant for them.
inline constexpr const char* kInternalFailureText =
    "something went wrong inside Zarn; the details went to its log";

// The one sentence the page is shown for a failure: a UserError's own sentence as
// it stands; anything else is noted on standard error under `given_up` (fixed
// words, never a secret) and shown as kInternalFailureText.
std::string user_sentence(std::string_view given_up,
                          const std::exception_ptr& failure = std::current_exception());

}  // namespace zarn
