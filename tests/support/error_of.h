#pragma once
#include <functional>
#include <string>

#include "support/user_error.h"

namespace zarn::testing {

// The sentence fn fails with; empty when it does not fail.
inline std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const UserError& e) {
    return e.what();
  }
  return "";
}

}  // namespace zarn::testing
