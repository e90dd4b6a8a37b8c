// user_sentence: what the page is shown of a failure, and the log of any that is not the user's.
#include "support/failure_sentence.h"

#include "support/failure_note.h"
#include "support/user_error.h"

namespace zarn {

std::string user_sentence(std::string_view given_up, const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const UserError& e) {
    return e.what();
  } catch (...) {
    // Any other text may be a library's wording, a path or a code: the log gets it, not the user.
  }
  note_failure(given_up, failure);
  return kInternalFailureText;
}

}  // namespace zarn
