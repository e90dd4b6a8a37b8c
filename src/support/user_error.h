#pragma once
// The failures whose message is meant for the user.
#include <stdexcept>
#include <string>

#include "support/text.h"

namespace zarn {

// A failure meant for the user: its message is one sentence, shown unchanged
// except that control characters in what it quotes are made visible (a NUL
// would otherwise cut the sentence wherever it is read as a C string).
class UserError : public std::runtime_error {
 public:
  explicit UserError(const std::string& sentence)
      : std::runtime_error(visible_controls(sentence)) {}
};

// A use of what the app already closed on its way out (the store): the
// caller still hears of it, but it is no failure worth a note.
class ClosedError : public UserError {
 public:
  using UserError::UserError;
};

}  // namespace zarn
