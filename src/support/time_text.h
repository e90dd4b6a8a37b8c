#pragma once
// Time texts in RFC 3339 with a numeric offset, and the clock readings behind them.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

// RFC 3339 with a numeric offset (never "Z"); the fraction has 0, 3, 6 or 9
// digits, the fewest that show it.
std::string format_time_text(std::int64_t unix_seconds, long nanos, long offset_seconds);

// Current time in UTC ("+00:00"): the store's `updated_at`.
std::string utc_now_text();
// Current time in the process zone with its offset: every other native time.
std::string local_now_text();
// Local time of a given instant.
std::string local_time_text(const timespec& when);

// Unix milliseconds as a double: the `sort` of new documents.
double now_ms();
std::int64_t now_ms_int();

// Days from 1970-01-01 for a proleptic Gregorian date (month and day from 1).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d);

// "Mar 3" for "2026-03-03" (text that begins with the date); nothing when it
// does not begin with a date.
std::optional<std::string> date_label(std::string_view iso_date);

// Reads RFC 3339 text with "Z"/"z" or a numeric offset and 0 to 9 fraction
// digits; answers Unix milliseconds.
std::optional<std::int64_t> parse_time_text_ms(std::string_view text);

}  // namespace zarn
