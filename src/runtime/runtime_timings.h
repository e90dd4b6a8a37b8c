#pragma once
// The fixed limits of agent runs. Test builds may shorten them through
// ZDX_TEST_TIMINGS
// ("watchdog_ms=50,silence_ms=400,limit_ms=1500,exit_wait=10x20,input_ms=300,input_kb=64"); release
// builds always use the fixed values.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "support/child_input.h"

namespace zarn {

struct RuntimeTimings {
  std::chrono::milliseconds watchdog_interval{5000};  // also the first check after the start
  std::chrono::milliseconds time_limit{900000};       // on the monotonic clock
  std::int64_t silence_limit_ms = 360000;             // on the monotonic clock too
  int exit_wait_checks = 20;
  std::chrono::milliseconds exit_wait_step{150};
  // How long a child may take none of what is written to it before it counts as lost.
  std::chrono::milliseconds input_stall_limit{5000};
  // The most that may wait unwritten for a child; more counts as a child that stopped reading.
  std::size_t input_queue_limit = ChildInput::kMaxQueued;
};

RuntimeTimings runtime_timings();

// Milliseconds on the monotonic clock, which no change of the wall clock
// moves: what silence is measured on.
std::int64_t steady_ms();
// Applies "key=value,..." over the given timings; unknown keys are skipped.
RuntimeTimings parse_runtime_timings(std::string_view text, RuntimeTimings base = {});

}  // namespace zarn
