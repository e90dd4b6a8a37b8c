#pragma once
// note_failure: the one place a caught failure is written to standard error.
#include <exception>
#include <string>
#include <string_view>

namespace zarn {

// The line a caught failure leaves on standard error:
// "zarn: <what was given up>: <the failure's own text>".
std::string failure_note_line(std::string_view given_up, const std::exception_ptr& failure);

// Notes on standard error a failure that was caught and given up on, so it is
// not lost without a word. Callers name what they gave up in fixed words, never
// a secret; the failure adds only its own text. Safe from any thread; never throws.
void note_failure(std::string_view given_up,
                  const std::exception_ptr& failure = std::current_exception()) noexcept;

}  // namespace zarn
