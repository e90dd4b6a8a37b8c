#pragma once
// Daily time slots in the machine's time zone. Instants are Unix milliseconds;
// a slot is placed on a local calendar date through the zone's rules, so a
// time skipped by a clock change does not exist that day and a repeated one
// is its earlier instant.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace zarn {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
};

struct LocalDate {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// The keys of a schedule object that are exactly true and read as "HH:MM"
// (24-hour), sorted, repeats kept. Anything that is not an object has none.
std::vector<TimeOfDay> schedule_slots(const json& schedule);

// The local date of an instant, and the date some days away.
LocalDate local_date_of(std::int64_t unix_ms);
LocalDate add_days(LocalDate date, int days);

// The instant of the slot on that date, none when that local time does not exist.
std::optional<std::int64_t> slot_datetime(LocalDate date, TimeOfDay slot);

// The latest of today's slots at or before now, else the latest of yesterday's.
std::optional<std::int64_t> latest_due_slot(std::int64_t now_ms,
                                            const std::vector<TimeOfDay>& slots);
// The earliest of today's slots after now, else the earliest of tomorrow's.
std::optional<std::int64_t> next_slot_after(std::int64_t now_ms,
                                            const std::vector<TimeOfDay>& slots);

// A document time (RFC 3339 text) as an instant; none for anything else.
std::optional<std::int64_t> parse_local_time(const json& value);

// "%H:%M" when the instant falls on now's local date, else "%a %H:%M" with an
// English three-letter weekday.
std::string slot_label(std::int64_t slot_ms, std::int64_t now_ms);

}  // namespace zarn
