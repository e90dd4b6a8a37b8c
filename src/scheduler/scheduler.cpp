// The scheduler's thread and the agent runtime as it uses it.
#include "scheduler/scheduler.h"

#include <pthread.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "agents/agent_bases.h"
#include "agents/run_repair.h"
#include "support/failure_note.h"
#include "support/time_text.h"

namespace zarn {

namespace {

// In release builds this always returns none, so every knob falls back to its fixed value.
std::optional<long long> number_knob([[maybe_unused]] const char* name) {
#ifdef ZARN_TEST_BUILD
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  // Trailing characters such as "10s" and negative values are rejected.
  if (*end != '\0' || value < 0) return std::nullopt;
  return value;
#else
  return std::nullopt;
#endif
}

}  // namespace

SchedulerHooks scheduler_hooks(const std::shared_ptr<AgentSupervisor>& supervisor) {
  SchedulerHooks hooks;
  hooks.is_running = [supervisor](const std::string& id) {
    // The hooks capture the shared pointer, so the supervisor lives as long as any copy of them.
    return supervisor->is_agent_running(id);
  };
  hooks.start = [supervisor](const std::string& id,
                             const std::string& reason) -> std::optional<std::string> {
    try {
      // A failed start is returned as its message rather than thrown; none means the run started.
      start_run(supervisor, id, reason);
      return std::nullopt;
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  hooks.schedule_of = [](const json& agent) {
    json effective = effective_agent_config(agent);
    // A config that is not an object, or has no schedule, gives null, which schedule_slots reads
    // as no slots.
    return effective.is_object() && effective.contains("schedule") ? effective["schedule"] : json();
  };
  // One RunsSeen is shared by every call of this hook, so it carries over from pass to pass.
  hooks.repair = [supervisor, seen = std::make_shared<RunsSeen>()](std::int64_t age) {
    return reconcile_interrupted_runs(*supervisor, age, seen.get());
  };
  hooks.repair_age_seconds =
      number_knob("ZDX_TEST_REPAIR_AGE_S").value_or(kInterruptedRunAgeSeconds);
  return hooks;
}

void scheduler_loop(EventSink& events, StorePtr store, SchedulerHooks hooks,
                    std::chrono::milliseconds interval) {
  KnownAgents known;
  for (;;) {
    try {
      // known outlives each pass, so agents whose stored text is unchanged are not parsed again.
      scheduler_pass(*store, events, hooks, now_ms_int(), known);
    } catch (...) {
      // A pass that fails somewhere unexpected is tried again.
      note_failure("finish a scheduler pass");
    }
    // The sleep follows each pass, so passes start the interval plus the pass's own time apart.
    std::this_thread::sleep_for(interval);
  }
}

void start_scheduler_thread(EventSink& events, StorePtr store,
                            std::shared_ptr<AgentSupervisor> supervisor) {
  // Only the value 1 holds the scheduler; any other value starts it.
  if (number_knob("ZDX_TEST_HOLD_SCHEDULER") == 1) return;
  auto interval = std::chrono::milliseconds(
      number_knob("ZDX_TEST_SCHEDULER_MS").value_or(kSchedulerInterval.count()));
  // An interval of 0 falls back to the default, so passes never run back to back.
  if (interval.count() == 0) interval = kSchedulerInterval;
  // events is captured by reference and the thread never ends, so the sink must live as long as
  // the process. The hooks are built on the caller's thread before the new thread starts.
  std::thread([&events, store, hooks = scheduler_hooks(supervisor), interval]() mutable {
    pthread_setname_np(pthread_self(), "zarn-scheduler");
    scheduler_loop(events, std::move(store), std::move(hooks), interval);
  }).detach();
}

}  // namespace zarn
