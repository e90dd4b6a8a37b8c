// Writes that a full or read-only disk must not lose for good.
#include "runtime/lasting_writes.h"

#include <string>
#include <system_error>
#include <thread>

#include "support/failure_note.h"

namespace zarn {

namespace {

// One try; false when the store refused it.
bool try_once(const std::function<void()>& attempt, std::string_view what, bool note) {
  // Answers true when attempt returns and false on any exception. Only callers that pass note
  // write a failure note, so retries stay silent.
  try {
    attempt();
    return true;
  } catch (...) {
    if (note) note_failure(what);
    return false;
  }
}

// Sleeps first, then tries once per watchdog_interval. It gives up without a note once closing is
// set, even if the write never took.
void retry(AgentSupervisor& sup, const std::function<void()>& attempt, std::string_view what) {
  while (!sup.closing.load()) {
    std::this_thread::sleep_for(sup.timings.watchdog_interval);
    if (try_once(attempt, what, false)) return;
  }
}

}  // namespace

void merge_until_taken(AgentSupervisor& sup, std::string_view collection, std::string_view id,
                       const json& patch, std::string_view what) {
  auto attempt = [&] {
    update_doc(*sup.store, collection, id, [&](std::optional<json> stored) -> std::optional<json> {
      // A missing or non-object document yields nullopt, and the patch is not applied.
      if (!stored || !stored->is_object()) return std::nullopt;
      stored->update(patch);
      return stored;
    });
  };
  // The first try and any retries all run on the calling thread, which blocks until the write
  // takes or the app closes.
  if (!try_once(attempt, what, true)) retry(sup, attempt, what);
}

void retry_until_taken(const SupervisorPtr& sup, std::function<void()> attempt,
                       std::string_view what) {
  try {
    // The thread owns copies of the supervisor pointer, the attempt and the name. Only the failure
    // to create the thread is noted.
    std::thread([sup, attempt = std::move(attempt), what = std::string(what)] {
      retry(*sup, attempt, what);
    }).detach();
  } catch (const std::system_error&) {
    note_failure("try a refused write again");
  }
}

}  // namespace zarn
