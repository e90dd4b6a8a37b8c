// Time texts in RFC 3339 with a numeric offset.
#include "support/time_text.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace zarn {

namespace {

std::string fraction_text(long nanos) {
  char buf[32];
  // nanos is expected in 0..999999999; the fewest digits that still hold it exactly: 500000000
  // gives ".500", 1500000 gives ".001500", 123 gives ".000000123".
  if (nanos == 0) return "";
  if (nanos % 1000000 == 0) {
    std::snprintf(buf, sizeof buf, ".%03ld", nanos / 1000000);
  } else if (nanos % 1000 == 0) {
    std::snprintf(buf, sizeof buf, ".%06ld", nanos / 1000);
  } else {
    std::snprintf(buf, sizeof buf, ".%09ld", nanos);
  }
  return buf;
}

// The n decimal digits at pos as a number, or nothing when any is missing.
std::optional<int> digits_at(std::string_view t, size_t pos, size_t n) {
  // A text too short answers nothing instead of reading past its end, so callers may probe fixed
  // positions of any text.
  if (pos + n > t.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<std::string> date_label(std::string_view iso_date) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto month = digits_at(iso_date, 5, 2), day = digits_at(iso_date, 8, 2);
  // day succeeds only when the text has at least ten bytes, so checking it before iso_date[4] and
  // [7] keeps those reads inside the text.
  if (!digits_at(iso_date, 0, 4) || !month || !day || iso_date[4] != '-' || iso_date[7] != '-')
    return std::nullopt;
  if (*month < 1 || *month > 12) return std::nullopt;
  // to_string drops the leading zero: "2026-03-03" gives "Mar 3".
  return std::string(kMonths[*month - 1]) + " " + std::to_string(*day);
}

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count in the year before, so each year runs from March 1 and a leap day
  // is its last day.
  y -= m <= 2;
  // An era is 400 years of 146097 days; subtracting 399 for negative years makes the division
  // round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year counted from March 1: March is 0, and (153 * month + 2) / 5 gives each
  // month's first day.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01; for 1970-01-01 doe is 135080, era 4
  // adds 584388, and the result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string format_time_text(std::int64_t unix_seconds, long nanos, long offset_seconds) {
  // Adding the offset before gmtime_r yields the wall clock of that zone: 0 with offset 3600 gives
  // "1970-01-01T01:00:00+01:00".
  time_t shifted = static_cast<time_t>(unix_seconds + offset_seconds);
  tm parts{};
  gmtime_r(&shifted, &parts);
  char date[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  long off = offset_seconds;
  char sign = off < 0 ? '-' : '+';
  // The sign is written alone and the hours and minutes come from the absolute value: -19800 gives
  // "-05:30"; seconds below a minute are dropped.
  if (off < 0) off = -off;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, off / 3600, (off / 60) % 60);
  return std::string(date) + fraction_text(nanos) + zone;
}

std::string utc_now_text() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return format_time_text(ts.tv_sec, ts.tv_nsec, 0);
}

std::string local_time_text(const timespec& when) {
  tm parts{};
  time_t secs = when.tv_sec;
  localtime_r(&secs, &parts);
  // tm_gmtoff is the zone's offset at that very instant, so daylight time is included.
  return format_time_text(when.tv_sec, when.tv_nsec, parts.tm_gmtoff);
}

std::string local_now_text() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return local_time_text(ts);
}

std::int64_t now_ms_int() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Milliseconds are truncated, never rounded.
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A double holds these integers exactly while they stay below 2^53.
double now_ms() { return static_cast<double>(now_ms_int()); }

std::optional<std::int64_t> parse_time_text_ms(std::string_view t) {
  auto digits = [&](size_t pos, size_t n) { return digits_at(t, pos, n); };
  auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
       s = digits(17, 2);
  // At least 20 bytes means something follows the seconds, either a fraction or the zone.
  if (!y || !mo || !d || !h || !mi || !s || t.size() < 20) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') ||
      t[13] != ':' || t[16] != ':')
    return std::nullopt;
  // Seconds may be 60; it is then counted as the first second of the next minute.
  if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 || *mi > 59 || *s > 60)
    return std::nullopt;
  size_t pos = 19;
  std::int64_t millis = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    size_t start = pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      // Only the first three fraction digits count and later ones are dropped, not rounded: ".1"
      // gives 100 ms, ".123456" gives 123.
      if (pos - start < 3) millis = millis * 10 + (t[pos] - '0');
      ++pos;
    }
    size_t n = pos - start;
    // A "." with no digit, or with more than nine, fails.
    if (n == 0 || n > 9) return std::nullopt;
    for (size_t i = n; i < 3; ++i) millis *= 10;
  }
  // A zone must follow; text without one answers nothing.
  if (pos >= t.size()) return std::nullopt;
  long offset = 0;
  if (t[pos] == 'Z' || t[pos] == 'z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    auto oh = digits(pos + 1, 2), om = digits(pos + 4, 2);
    // digits_at at pos + 4 already ensures the text reaches pos + 5, so pos + 3 is read only in
    // range; the offset must be "+HH:MM" or "-HH:MM".
    if (!oh || !om || pos + 3 >= t.size() || t[pos + 3] != ':' || *oh > 23 || *om > 59)
      return std::nullopt;
    offset = (*oh * 3600L + *om * 60L) * (t[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != t.size()) return std::nullopt;
  std::int64_t days = days_from_civil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d));
  // The offset is subtracted: "1970-01-01T01:00:00.5+01:00" gives 0 seconds and answers 500.
  std::int64_t secs = days * 86400 + *h * 3600 + *mi * 60 + *s - offset;
  return secs * 1000 + millis;
}

}  // namespace zarn
