// The fixed limits of agent runs.
#include "runtime/runtime_timings.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string>

namespace zarn {

namespace {

bool read_number(std::string_view text, long long& out) {
  // Only text that is entirely a non-negative decimal number is accepted: "", "12ms" and "-1" all
  // fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

RuntimeTimings parse_runtime_timings(std::string_view text, RuntimeTimings t) {
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // The last item has no comma, so the text becomes empty and the loop ends; an empty item such
    // as the middle of ",," has no '=' and is skipped below.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = item.substr(0, eq), value = item.substr(eq + 1);
    long long n = 0;
    if (key == "exit_wait") {
      // The value is checks, then 'x', then step in ms: "10x20" sets 10 checks of 20 ms. Both
      // halves must parse, or neither setting changes.
      size_t x = value.find('x');
      long long step = 0;
      if (x != std::string_view::npos && read_number(value.substr(0, x), n) &&
          read_number(value.substr(x + 1), step)) {
        t.exit_wait_checks = static_cast<int>(n);
        t.exit_wait_step = std::chrono::milliseconds(step);
      }
    } else if (read_number(value, n)) {
      if (key == "watchdog_ms") t.watchdog_interval = std::chrono::milliseconds(n);
      if (key == "silence_ms") t.silence_limit_ms = n;
      if (key == "limit_ms") t.time_limit = std::chrono::milliseconds(n);
      if (key == "input_ms") t.input_stall_limit = std::chrono::milliseconds(n);
      // Kibibytes to bytes: input_kb=64 gives 64 << 10 = 65536.
      if (key == "input_kb") t.input_queue_limit = static_cast<std::size_t>(n) << 10;
    }
  }
  return t;
}

std::int64_t steady_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Nanoseconds are truncated to whole milliseconds.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

RuntimeTimings runtime_timings() {
#ifdef ZARN_TEST_BUILD
  // Only keys present in the variable change; every other field keeps its default.
  if (const char* text = std::getenv("ZDX_TEST_TIMINGS")) return parse_runtime_timings(text);
#endif
  return {};
}

}  // namespace zarn
