// Daily time slots in the machine's time zone.
#include "scheduler/schedule_slots.h"

#include <algorithm>
#include <ctime>

#include "support/time_text.h"

namespace zarn {

namespace {

std::optional<TimeOfDay> parse_time_of_day(const std::string& key) {
  // Exactly five characters with the colon third, so "9:30" is rejected and must be written
  // "09:30".
  if (key.size() != 5 || key[2] != ':') return std::nullopt;
  for (int i : {0, 1, 3, 4})
    if (key[i] < '0' || key[i] > '9') return std::nullopt;
  int hour = (key[0] - '0') * 10 + (key[1] - '0');
  int minute = (key[3] - '0') * 10 + (key[4] - '0');
  // "24:00" and "12:60" are rejected.
  if (hour > 23 || minute > 59) return std::nullopt;
  return TimeOfDay{hour, minute};
}

tm local_parts(std::int64_t unix_ms) {
  // Floor division: an instant just before 1970 still belongs to its own second.
  std::int64_t secs = unix_ms / 1000 - (unix_ms % 1000 < 0 ? 1 : 0);
  time_t t = static_cast<time_t>(secs);
  tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

// Back from days since 1970-01-01 (days_from_civil's inverse).
LocalDate civil_from_days(std::int64_t z) {
  // The shift counts days from 0000-03-01, so each year starts in March and a leap day is the last
  // day of its year. An era is a 400-year cycle of 146097 days, floored for dates before that
  // start.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March (0 is March, 10 is January). Tracing z = 0 gives doe 135080, yoe
  // 369, doy 306, mp 10, d 1, m 1.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next civil year: z = 0 gives y 1969 with m 1, so the result
  // is 1970-01-01.
  return LocalDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool same_fields(const tm& parts, LocalDate date, TimeOfDay slot) {
  // mktime moves a skipped local time, such as 02:30 on the night clocks jump forward, to a
  // different wall time. Requiring every field back unchanged drops that reading.
  return parts.tm_year + 1900 == date.year && parts.tm_mon + 1 == date.month &&
         parts.tm_mday == date.day && parts.tm_hour == slot.hour && parts.tm_min == slot.minute &&
         parts.tm_sec == 0;
}

std::vector<std::int64_t> slots_on(LocalDate date, const std::vector<TimeOfDay>& slots) {
  std::vector<std::int64_t> out;
  for (const auto& slot : slots)
    if (auto at = slot_datetime(date, slot)) out.push_back(*at);
  return out;
}

// Indexed by tm_wday, where 0 is Sunday.
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

std::vector<TimeOfDay> schedule_slots(const json& schedule) {
  std::vector<TimeOfDay> slots;
  if (!schedule.is_object()) return slots;
  for (auto it = schedule.begin(); it != schedule.end(); ++it) {
    // Only JSON true counts; a string "true" or the number 1 is skipped.
    if (!it.value().is_boolean() || !it.value().get<bool>()) continue;
    if (auto slot = parse_time_of_day(it.key())) slots.push_back(*slot);
  }
  std::stable_sort(slots.begin(), slots.end(), [](TimeOfDay a, TimeOfDay b) {
    return a.hour != b.hour ? a.hour < b.hour : a.minute < b.minute;
  });
  return slots;
}

LocalDate local_date_of(std::int64_t unix_ms) {
  tm parts = local_parts(unix_ms);
  return LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

LocalDate add_days(LocalDate date, int days) {
  // Converting to a day count and back handles month and year ends: January 31 plus 1 gives
  // February 1, and negative days go back.
  return civil_from_days(days_from_civil(date.year, static_cast<unsigned>(date.month),
                                         static_cast<unsigned>(date.day)) +
                         days);
}

std::optional<std::int64_t> slot_datetime(LocalDate date, TimeOfDay slot) {
  // Ask for the time once as standard and once as summer time; keep the
  // readings that land exactly on the wall-clock time asked for.
  std::optional<std::int64_t> best;
  for (int dst : {0, 1}) {
    tm asked{};
    asked.tm_year = date.year - 1900;
    asked.tm_mon = date.month - 1;
    asked.tm_mday = date.day;
    asked.tm_hour = slot.hour;
    asked.tm_min = slot.minute;
    // In a repeated hour both readings can match; in a zone without summer time both give the same
    // instant.
    asked.tm_isdst = dst;
    time_t t = mktime(&asked);
    if (t == static_cast<time_t>(-1)) continue;
    tm back{};
    if (localtime_r(&t, &back) == nullptr || !same_fields(back, date, slot)) continue;
    std::int64_t ms = static_cast<std::int64_t>(t) * 1000;
    // The smaller instant is kept, so a repeated wall time means its first occurrence.
    if (!best || ms < *best) best = ms;
  }
  return best;
}

std::optional<std::int64_t> latest_due_slot(std::int64_t now_ms,
                                            const std::vector<TimeOfDay>& slots) {
  LocalDate today = local_date_of(now_ms);
  std::optional<std::int64_t> due;
  for (auto at : slots_on(today, slots))
    if (at <= now_ms && (!due || at > *due)) due = at;
  if (due) return due;
  // Yesterday's latest is taken whatever now is: with slots 08:00 and 20:00 at 07:00, the due slot
  // is yesterday's 20:00.
  for (auto at : slots_on(add_days(today, -1), slots))
    if (!due || at > *due) due = at;
  return due;
}

std::optional<std::int64_t> next_slot_after(std::int64_t now_ms,
                                            const std::vector<TimeOfDay>& slots) {
  LocalDate today = local_date_of(now_ms);
  std::optional<std::int64_t> next;
  for (auto at : slots_on(today, slots))
    if (at > now_ms && (!next || at < *next)) next = at;
  if (next) return next;
  // With slots 08:00 and 20:00 at 21:00, the next slot is tomorrow's 08:00; with no slots, none.
  for (auto at : slots_on(add_days(today, 1), slots))
    if (!next || at < *next) next = at;
  return next;
}

std::optional<std::int64_t> parse_local_time(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return parse_time_text_ms(value.get_ref<const std::string&>());
}

std::string slot_label(std::int64_t slot_ms, std::int64_t now_ms) {
  tm slot = local_parts(slot_ms);
  tm now = local_parts(now_ms);
  char time_text[8];
  // The % 100 keeps each field to two digits, so "HH:MM" and its NUL always fit the buffer.
  std::snprintf(time_text, sizeof time_text, "%02d:%02d", slot.tm_hour % 100, slot.tm_min % 100);
  bool today =
      slot.tm_year == now.tm_year && slot.tm_mon == now.tm_mon && slot.tm_mday == now.tm_mday;
  if (today) return time_text;
  return std::string(kWeekdays[slot.tm_wday % 7]) + " " + time_text;
}

}  // namespace zarn
