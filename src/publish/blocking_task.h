#pragma once
// Hands a blocking step to another pool and waits for it.
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "runtime/host.h"
#include "support/failure_note.h"
#include "support/user_error.h"

namespace zarn {

// Beyond the task's own bound, how long a queued task may take to start.
inline constexpr std::chrono::milliseconds kPoolGrace{10'000};

// The task's value; its UserError is rethrown as is. Nullopt when the task
// did not complete within the limit: it threw anything else, was dropped
// without running, or is still running.
template <class T, class Fn>
std::optional<T> wait_on_pool(Executor& pool, std::chrono::milliseconds limit, Fn fn) {
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> result = promise->get_future();
  try {
    pool.post([promise = std::move(promise), fn = std::move(fn)]() mutable {
      try {
        promise->set_value(fn());
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
  } catch (...) {
    note_failure("hand a step to another pool");
    return std::nullopt;
  }
  if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    return result.get();
  } catch (const UserError&) {
    throw;
  } catch (...) {
    note_failure("finish a step on another pool");
    return std::nullopt;
  }
}

}  // namespace zarn
