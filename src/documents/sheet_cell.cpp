// The kinds of value a spreadsheet cell holds and their texts.
#include "documents/sheet_cell.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "support/text.h"

namespace zarn::documents {

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  // Shifts the count so day 0 is 1 March of year 0, the start of a 400-year era of 146097 days,
  // which puts any leap day last in its March-based year. Tracing days_from_civil(1970, 1, 1)
  // gives 719468 before the subtraction, so z = 0 maps to 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

// The inverse mapping. January and February count as months 11 and 12 of the year before, so
// 1970-01-01 becomes year 1969, day of year 306.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// 1900 is divisible by 100 but not by 400, so it is not leap and February 1900 has 28 days.
bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// "%Y-%m-%d" or "%Y-%m-%d %H:%M" (the year unpadded, as strftime writes it).
std::string date_time_text(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                           bool midnight) {
  char buf[64];
  if (midnight)
    std::snprintf(buf, sizeof buf, "%lld-%02u-%02u", static_cast<long long>(y), mo, d);
  else
    std::snprintf(buf, sizeof buf, "%lld-%02u-%02u %02u:%02u", static_cast<long long>(y), mo, d, h,
                  mi);
  return buf;
}

// Reads exactly n ASCII digits from position at. On a short or non-digit field it returns false
// and leaves *out untouched.
bool digits(std::string_view s, std::size_t at, std::size_t n, unsigned* out) {
  if (at + n > s.size()) return false;
  unsigned v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  *out = v;
  return true;
}

// Copies the text up to the first bar or line break in one piece. It then escapes each later bar
// as \| and turns each CR or LF into a space, so CRLF becomes two spaces.
std::string clean_cell_text(std::string_view raw) {
  // Most texts hold nothing to change: they are copied in one go.
  std::size_t plain = 0;
  while (plain < raw.size() && raw[plain] != '|' && raw[plain] != '\r' && raw[plain] != '\n')
    ++plain;
  std::string out(raw.substr(0, plain));
  for (char c : raw.substr(plain)) {
    if (c == '|') {
      out += "\\|";
    } else if (c == '\r' || c == '\n') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  // Most texts carry no white space at either end: skip the copy then.
  auto is_edge_white = [](unsigned char c) { return c <= 0x20 || c >= 0x80; };
  // An empty result goes through trim_white, and so does one with a control, space or non-ASCII
  // byte at either end. A non-ASCII byte may begin a multibyte character, so this cheap test
  // defers to trim_white.
  if (!out.empty() && !is_edge_white(static_cast<unsigned char>(out.front())) &&
      !is_edge_white(static_cast<unsigned char>(out.back())))
    return out;
  return trim_white(out);
}

constexpr std::int64_t kMsPerDay = 86400000;

}  // namespace

// Whole finite values under 1e15 in magnitude print as integers, so 42.0 gives 42. The rest print
// with six fixed decimals and lose trailing zeros, so 0.1 gives 0.1, 2.5e15 gives 2500000000000000
// and 1e-7 gives 0. A failed conversion yields 0.
std::string float_text(double value) {
  if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    return std::to_string(static_cast<long long>(value));
  }
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

// Serials from 0 to 3e6 are split into day and time from one rounded millisecond count. Below day
// 60 the 1900 system counts from 1899-12-31, and above it from 1899-12-30, which skips the phantom
// day: 61.25 gives 1900-03-01 06:00. Minutes are truncated and seconds never shown. An exact
// midnight prints the date alone.
std::optional<std::string> serial_date_text(double serial, bool date1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 3e6) return std::nullopt;
  // Whole milliseconds first, so 13:45:59.9999 reads as 13:46.
  const auto ms = static_cast<std::int64_t>(std::llround(serial * kMsPerDay));
  std::int64_t days = ms / kMsPerDay;
  const std::int64_t in_day = ms % kMsPerDay;
  std::int64_t epoch;
  if (date1904) {
    epoch = days_from_civil(1904, 1, 1);
  } else if (days < 60) {
    epoch = days_from_civil(1899, 12, 31);  // day 1 is 1900-01-01
  } else if (days == 60) {
    return std::nullopt;  // the 1900 system's 1900-02-29, which no calendar has
  } else {
    epoch = days_from_civil(1899, 12, 30);
  }
  std::int64_t y;
  unsigned m, d;
  civil_from_days(epoch + days, &y, &m, &d);
  // 3e6 days reach past year 9999, so the year is checked as well.
  if (y > 9999) return std::nullopt;
  const auto minutes = static_cast<unsigned>(in_day / 60000);
  return date_time_text(y, m, d, minutes / 60, minutes % 60, in_day == 0);
}

// Accepts YYYY-MM-DD, then optionally T, t or a space with HH:MM. After that come an optional :SS
// with digits after a dot or comma, and an optional Z or a ±HH, ±HHMM or ±HH:MM zone. Anything
// left over fails. Seconds only decide midnight: 1904-01-01T00:00:00.000Z prints the date alone,
// while 1904-01-01T00:00:00.5 prints 1904-01-01 00:00.
std::optional<std::string> iso_date_text(std::string_view s) {
  unsigned y, mo, d;
  if (!digits(s, 0, 4, &y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, &mo) ||
      s[7] != '-' || !digits(s, 8, 2, &d))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo)) return std::nullopt;
  unsigned h = 0, mi = 0, sec = 0;
  bool zero = true;
  std::size_t i = 10;
  if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
    if (!digits(s, i + 1, 2, &h) || i + 3 >= s.size() || s[i + 3] != ':' ||
        !digits(s, i + 4, 2, &mi))
      return std::nullopt;
    i += 6;
    if (i < s.size() && s[i] == ':') {
      if (!digits(s, i + 1, 2, &sec)) return std::nullopt;
      i += 3;
      if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        std::size_t j = i + 1;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
          if (s[j] != '0') zero = false;
          ++j;
        }
        if (j == i + 1) return std::nullopt;
        i = j;
      }
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
    if (h != 0 || mi != 0 || sec != 0) zero = false;
    // A zone suffix leaves the wall time as written.
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
      ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      auto zone = s.substr(i + 1);
      unsigned oh = 0, om = 0;
      bool ok = (zone.size() == 2 && digits(zone, 0, 2, &oh)) ||
                (zone.size() == 4 && digits(zone, 0, 2, &oh) && digits(zone, 2, 2, &om)) ||
                (zone.size() == 5 && zone[2] == ':' && digits(zone, 0, 2, &oh) &&
                 digits(zone, 3, 2, &om));
      if (!ok || oh > 23 || om > 59) return std::nullopt;
      i = s.size();
    }
  }
  if (i != s.size()) return std::nullopt;
  return date_time_text(y, mo, d, h, mi, zero);
}

// A date that parses prints in the shared form. An unusable serial falls back to its number, and
// an unparsed ISO text falls back to its cleaned text. Error codes are wrapped, so #DIV/0! shows
// as (#DIV/0!).
std::string sheet_cell_text(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Empty:
      return "";
    case CellKind::Integer:
      return std::to_string(cell.integer);
    case CellKind::Float:
      return float_text(cell.number);
    case CellKind::Text:
      return clean_cell_text(cell.text);
    case CellKind::Boolean:
      return cell.boolean ? "yes" : "no";
    case CellKind::SerialDate: {
      auto text = serial_date_text(cell.number, cell.date1904);
      return text ? *text : float_text(cell.number);
    }
    case CellKind::IsoDate: {
      auto text = iso_date_text(cell.text);
      return text ? *text : clean_cell_text(cell.text);
    }
    case CellKind::IsoDuration:
      return clean_cell_text(cell.text);
    case CellKind::Error: {
      std::string code = "(";
      code.append(cell.text);
      code += ')';
      return clean_cell_text(code);
    }
  }
  return "";
}

// Any code byte not listed gives #ERROR!.
std::string_view binary_error_text(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      return "#ERROR!";
  }
}

}  // namespace zarn::documents
