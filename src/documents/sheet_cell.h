#pragma once
// The kinds of value a spreadsheet cell holds and their texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::documents {

// The nine kinds of value a spreadsheet reader delivers.
enum class CellKind {
  Empty,
  Integer,
  Float,
  Text,
  Boolean,
  SerialDate,   // a number with a date format
  IsoDate,      // ISO 8601 date-time text
  IsoDuration,  // ISO 8601 duration text
  Error,        // an error code such as "#DIV/0!"
};

// One cell as a reader hands it over; `text` points into the reader's
// buffers and lives only for the call that receives the cell.
struct Cell {
  CellKind kind = CellKind::Empty;
  std::int64_t integer = 0;
  double number = 0;  // Float and SerialDate
  bool boolean = false;
  bool date1904 = false;  // SerialDate: the workbook counts days from 1904
  std::string_view text;  // Text, IsoDate, IsoDuration, Error

  static Cell of_text(CellKind kind, std::string_view t) {
    Cell c;
    c.kind = kind;
    c.text = t;
    return c;
  }
  static Cell of_number(double v) {
    Cell c;
    c.kind = CellKind::Float;
    c.number = v;
    return c;
  }
};

// A cell holding a stored number: a serial date where its style shows dates,
// else an integer where the file stored it whole, else a float.
inline Cell number_cell(double value, bool whole, bool shows_date, bool date1904) {
  Cell cell = Cell::of_number(value);
  if (shows_date) {
    cell.kind = CellKind::SerialDate;
    cell.date1904 = date1904;
  } else if (whole) {
    cell.kind = CellKind::Integer;
    cell.integer = static_cast<std::int64_t>(value);
  }
  return cell;
}

// The text of an error cell as the binary formats store it, by its code byte.
std::string_view binary_error_text(std::uint8_t code);

// The cell's text in a rendered row: bars escaped, line breaks as spaces, trimmed.
std::string sheet_cell_text(const Cell& cell);

// A float as rows show it: whole numbers below 1e15 without a fraction, else
// six decimals with trailing zeros (and a trailing ".") removed.
std::string float_text(double value);
// The date-time a serial day number denotes, or nothing when it names no
// calendar day (negative, 1900-02-29, past 9999-12-31).
std::optional<std::string> serial_date_text(double serial, bool date1904);
// An ISO 8601 date or date-time text written the same way, or nothing.
std::optional<std::string> iso_date_text(std::string_view text);

}  // namespace zarn::documents
