#pragma once
// A GError out-parameter that frees itself.
#include <glib.h>

#include <string>

#include "support/text.h"

namespace zarn {

struct ErrorSlot {
  GError* error = nullptr;
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error); }
  GError** out() { return &error; }
  // The error's message, or the fallback when there is none.
  std::string text(const char* fallback) const {
    if (error == nullptr || error->message == nullptr) return fallback;
    return lossy_utf8(error->message);
  }
};

}  // namespace zarn
