/*
 * Checks how one spreadsheet cell becomes the text of a table row, and which number formats mark a
 * value as a date. Numbers are shown with at most six decimals and no trailing zeros, booleans as
 * yes or no, errors in parentheses, and text flattened to one line with pipes escaped. Dates come
 * either from serial numbers in the 1900 or 1904 system or from ISO text. A value that names no
 * real day is shown as given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "documents/number_formats.h"
#include "documents/sheet_cell.h"

namespace zarn::documents {
namespace {

Cell number(double v) { return Cell::of_number(v); }
// The value stays a number, so a serial with no calendar day can still be shown as that number.
Cell serial(double v, bool date1904 = false) {
  Cell c = Cell::of_number(v);
  c.kind = CellKind::SerialDate;
  c.date1904 = date1904;
  return c;
}

// Rounding is to six decimals: 1/3 gives 0.333333, and 0.0000001 gives 0 while its negative keeps
// its sign as -0, although -0.0 itself gives 0. A line break becomes a space, so CR LF becomes two
// spaces.
TEST(SheetCellTime, EveryKindRendersAsRowsShowIt) {
  Cell integer;
  integer.kind = CellKind::Integer;
  integer.integer = -1234567890123;
  Cell yes, no;
  yes.kind = no.kind = CellKind::Boolean;
  yes.boolean = true;
  struct Case {
    Cell cell;
    const char* text;
  } cases[] = {
      {Cell{}, ""},
      {integer, "-1234567890123"},
      {number(3.0), "3"},
      {number(2.50), "2.5"},
      {number(1200.0), "1200"},
      {number(-0.0), "0"},
      {number(1e15), "1000000000000000"},
      {number(1.0 / 3), "0.333333"},
      {number(0.0000001), "0"},
      {number(-0.0000001), "-0"},
      {number(123456789012345.5), "123456789012345.5"},
      {number(-2.5e-3), "-0.0025"},
      {yes, "yes"},
      {no, "no"},
      {Cell::of_text(CellKind::Error, "#DIV/0!"), "(#DIV/0!)"},
      {Cell::of_text(CellKind::Error, "#N/A"), "(#N/A)"},
      {Cell::of_text(CellKind::Text, "a|b"), "a\\|b"},
      {Cell::of_text(CellKind::Text, "x\ny\r\nz"), "x y  z"},
      {Cell::of_text(CellKind::Text, " \n padded\t"), "padded"},
      {Cell::of_text(CellKind::Text, "\xC2\xA0nbsp\xE3\x80\x80"), "nbsp"},
      {Cell::of_text(CellKind::IsoDuration, "PT1H30M"), "PT1H30M"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_cell_text(c.cell), c.text) << c.text;
}

// In the 1900 system serial 1 is 1900-01-01 and 59 is 1900-02-28; 60 names no day and 61 is
// 1900-03-01. A time is shown only when the fraction is not zero, and 0.57 has day 0, shown as
// 1899-12-31. 43890 in the 1904 system and 45352 in the 1900 system name the same day, 1462 apart.
// 2958465 is the last day shown.
TEST(SheetCellTime, SerialDatesNameTheirCalendarDay) {
  struct Case {
    double serial;
    bool date1904;
    const char* text;
  } cases[] = {
      {45352, false, "2024-03-01"},
      {45352 + (13 * 3600 + 45 * 60 + 59) / 86400.0, false, "2024-03-01 13:45"},
      // Stored a hair below 13:46: whole milliseconds first, then the cut.
      {45352 + (13 * 3600 + 46 * 60) / 86400.0 - 1e-10, false, "2024-03-01 13:46"},
      {1, false, "1900-01-01"},
      {59, false, "1900-02-28"},
      {61, false, "1900-03-01"},
      {0.5729166666666666, false, "1899-12-31 13:45"},
      {0, true, "1904-01-01"},
      {43890, true, "2024-03-01"},
      {2958465, false, "9999-12-31"},
      // No such day: the plain number instead.
      {60, false, "60"},
      {-1, false, "-1"},
      {2958466, false, "2958466"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sheet_cell_text(serial(c.serial, c.date1904)), c.text) << c.serial;
}

// A midnight time is dropped, seconds and their fractions are cut, and a zone suffix is removed
// without shifting the time. Days or hours that do not exist are left as written.
TEST(SheetCellTime, IsoTextsConvertOrStayAsWritten) {
  struct Case {
    const char* iso;
    const char* text;
  } cases[] = {
      {"2024-03-01", "2024-03-01"},
      {"2024-03-01T00:00:00", "2024-03-01"},
      {"2024-03-01T13:45:59", "2024-03-01 13:45"},
      {"2024-03-01T13:45:59.999", "2024-03-01 13:45"},
      {"2024-03-01T00:00:00.5", "2024-03-01 00:00"},
      {"2024-03-01T13:45:59Z", "2024-03-01 13:45"},
      {"2024-03-01T13:45+02:00", "2024-03-01 13:45"},
      {"2024-02-29", "2024-02-29"},
      {"2023-02-29", "2023-02-29"},  // not a day: left as written
      {"2024-13-01", "2024-13-01"},
      {"2024-03-01T25:00", "2024-03-01T25:00"},
      {"yesterday", "yesterday"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sheet_cell_text(Cell::of_text(CellKind::IsoDate, c.iso)), c.text) << c.iso;
}

// Each listed built-in id is checked. A letter inside quotes or after a backslash does not make a
// code a date, and neither does a colour in brackets. Elapsed hours in brackets and a locale
// prefix still leave a code a date.
TEST(SheetCellTime, DateFormatsAreToldFromNumberFormats) {
  for (std::uint32_t id : {14u, 22u, 27u, 36u, 45u, 47u, 50u, 58u})
    EXPECT_TRUE(is_date_format_id(id)) << id;
  for (std::uint32_t id : {0u, 1u, 10u, 13u, 23u, 37u, 44u, 49u, 59u, 164u})
    EXPECT_FALSE(is_date_format_id(id)) << id;
  for (const char* code : {"yyyy-mm-dd", "d/m/yy", "hh:mm", "[h]:mm:ss", "[$-409]mmmm d, yyyy",
                           "YYYY-MM-DD", "h:mm AM/PM"})
    EXPECT_TRUE(is_date_format_code(code)) << code;
  for (const char* code :
       {"General", "0.00", "#,##0 \"days\"", "[Red]0.0", "0\\d", "_(* #,##0_)", "0.00E+00", "@"})
    EXPECT_FALSE(is_date_format_code(code)) << code;
}

}  // namespace
}  // namespace zarn::documents
