#pragma once
// Hands a blocking step to another pool and waits for it.
#include <future>
#include <memory>
#include <optional>

#include "runtime/host.h"
#include "support/user_error.h"

namespace zarn {

// The task's value; its UserError is rethrown as is. Nullopt when the task
// did not complete: it threw anything else, or was dropped without running.
template <class T, class Fn>
std::optional<T> wait_on_pool(Executor& pool, Fn fn) {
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
    return std::nullopt;
  }
  try {
    return result.get();
  } catch (const UserError&) {
    throw;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace zarn
