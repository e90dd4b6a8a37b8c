// Building an xlsx workbook from the front end's description of its sheets.
#include "documents/export_workbook.h"

#include <stdlib.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "documents/export_file.h"
#include "documents/export_names.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

constexpr double kWidestColumn = 255;  // the format's widest column

// ---- dates ----

bool take_digits(std::string_view& s, std::size_t count, int& out) {
  // Reads exactly `count` digits, with no sign or spaces. On failure `s` is not consumed and `out`
  // is untouched, so "3-1" with count 2 fails at the '-'.
  if (s.size() < count) return false;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  out = value;
  s.remove_prefix(count);
  return true;
}

// Consumes the expected character only on a match, so a failed `take` leaves `s` as it was and
// another separator can be tried.
bool take(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// 2000 and 2024 are leap years and 1900 is not, so "1900-02-29" is refused.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m from 1 to 12. `take_date` calls it only after its month check passes, because the &&
// chain stops early.
int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Only the fixed zero-padded form YYYY-MM-DD is read, so "2024-3-1" fails on the month's second
// digit.
bool take_date(std::string_view& s, SheetDateTime& dt) {
  if (!take_digits(s, 4, dt.year) || !take(s, '-') || !take_digits(s, 2, dt.month) ||
      !take(s, '-') || !take_digits(s, 2, dt.day))
    return false;
  // The fields in `dt` are filled even when this returns false. The day is checked against its own
  // month and year, so 2023-02-29 fails because `days_in_month` gives 28.
  return dt.year >= 1900 && dt.year <= 9999 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 &&
         dt.day <= days_in_month(dt.year, dt.month);
}

// Seconds are optional, but if present they need two digits, and a dot must be followed by at
// least one digit. "13:45:07.25Z" yields hour 13, minute 45 and second 7.25.
bool take_time(std::string_view& s, SheetDateTime& dt) {
  if (!take_digits(s, 2, dt.hour) || !take(s, ':') || !take_digits(s, 2, dt.minute)) return false;
  if (dt.hour > 23 || dt.minute > 59) return false;
  int whole = 0;
  if (take(s, ':')) {
    if (!take_digits(s, 2, whole) || whole > 59) return false;
    double fraction = 0, scale = 0.1;
    if (take(s, '.')) {
      std::size_t n = 0;
      while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        fraction += (s[n] - '0') * scale;
        scale /= 10;
        ++n;
      }
      if (n == 0) return false;
      s.remove_prefix(n);
    }
    // When no seconds are given, `dt.second` keeps its 0.
    dt.second = whole + fraction;
  }
  // A trailing Z is dropped with no zone shift. Anything left after it makes the caller's empty
  // check fail.
  take(s, 'Z');
  return true;
}

// ---- the writer ----

// A private folder for the writer's files, removed with everything in it.
class ScratchFolder {
 public:
  // `mkdtemp` replaces the XXXXXX in place and creates a uniquely named folder, so `pattern` must
  // be writable. A failure throws before any file is written.
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-xlsx-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw UserError("could not prepare the workbook");
    path_ = pattern;
  }
  // Errors go to `ec`, so the destructor never throws, even while a `UserError` is unwinding the
  // build.
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Frees an unfinished workbook; a closed one has freed itself.
struct WorkbookOwner {
  lxw_workbook* workbook = nullptr;
  ~WorkbookOwner() {
    if (workbook != nullptr) lxw_workbook_free(workbook);
  }
};

// The writer's error code becomes its own text, which is the message the user sees.
[[noreturn]] void refuse(lxw_error error) { throw UserError(lxw_strerror(error)); }

void check(lxw_error error) {
  if (error != LXW_NO_ERROR) refuse(error);
}

// Checked before the size_t indices are narrowed to the writer's row and column types, so a huge
// index is refused instead of being cut down to another cell.
bool in_range(std::size_t row, std::size_t col) { return row < LXW_ROW_MAX && col < LXW_COL_MAX; }

struct Formats {
  lxw_format* bold;
  lxw_format* date;
};

// Nulls, and objects without a string "date", leave the cell blank. A {"date": ...} object is
// written as a date in the date format when it parses, otherwise as its raw text. Arrays are
// written as their JSON text.
void write_cell(lxw_worksheet* sheet, std::size_t r, std::size_t c, const json& cell,
                const Formats& formats) {
  if (cell.is_null()) return;
  if (cell.is_object()) {
    auto date = cell.find("date");
    if (date == cell.end() || !date->is_string()) return;
  }
  if (!in_range(r, c)) refuse(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
  auto row = static_cast<lxw_row_t>(r);
  auto col = static_cast<lxw_col_t>(c);
  if (cell.is_boolean()) {
    check(worksheet_write_boolean(sheet, row, col, cell.get<bool>() ? 1 : 0, nullptr));
  } else if (cell.is_number()) {
    check(worksheet_write_number(sheet, row, col, cell.get<double>(), nullptr));
  } else if (cell.is_string()) {
    check(worksheet_write_string(sheet, row, col, cell.get_ref<const std::string&>().c_str(),
                                 nullptr));
  } else if (cell.is_array()) {
    check(worksheet_write_string(sheet, row, col, dump(cell).c_str(), nullptr));
  } else {
    const auto& text = cell["date"].get_ref<const std::string&>();
    // Whitespace is trimmed only for parsing; the fallback writes the text untrimmed.
    if (auto dt = parse_sheet_datetime(trim_white(text))) {
      lxw_datetime value{dt->year, dt->month, dt->day, dt->hour, dt->minute, dt->second};
      check(worksheet_write_datetime(sheet, row, col, &value, formats.date));
    } else {
      check(worksheet_write_string(sheet, row, col, text.c_str(), nullptr));
    }
  }
}

// Row 0 holds the titles, and a column without a string title still gets an empty bold cell. A
// width above 0 sets the column width, capped at `kWidestColumn`; a width of 0 or below hides the
// column at the default width.
void write_header(lxw_worksheet* sheet, const json& columns, const Formats& formats) {
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const json& column = columns[c];
    if (!in_range(0, c)) refuse(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    auto col = static_cast<lxw_col_t>(c);
    std::string title;
    if (column.is_object()) {
      auto t = column.find("title");
      if (t != column.end() && t->is_string()) title = t->get<std::string>();
    }
    check(worksheet_write_string(sheet, 0, col, title.c_str(), formats.bold));
    if (!column.is_object()) continue;
    auto w = column.find("width");
    if (w == column.end() || !w->is_number()) continue;
    double width = w->get<double>();
    if (width <= 0) {
      lxw_row_col_options hidden{};
      hidden.hidden = 1;
      check(worksheet_set_column_opt(sheet, col, col, LXW_DEF_COL_WIDTH, nullptr, &hidden));
    } else {
      check(worksheet_set_column(sheet, col, col, std::min(width, kWidestColumn), nullptr));
    }
  }
  // Freezing row 0 keeps the titles in view while scrolling. A sheet with no columns gets no
  // frozen pane.
  if (!columns.empty()) worksheet_freeze_panes(sheet, 1, 0);
}

// `n` is the sheet's 1-based place, passed to `sheet_name_for` along with the given name or null.
void write_sheet(lxw_workbook* workbook, const json& given, int n, const Formats& formats) {
  std::string name =
      sheet_name_for(given.is_object() && given.contains("name") ? given["name"] : json(), n);
  // The writer takes the name as a C string and would cut it at a NUL.
  if (name.find('\0') != std::string::npos) throw UserError(kSheetNameNulText);
  // Validating first lets the writer's own reason for refusing a name reach the user through
  // `check`.
  check(workbook_validate_sheet_name(workbook, name.c_str()));
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
  if (sheet == nullptr) refuse(LXW_ERROR_MEMORY_MALLOC_FAILED);
  // A non-object entry still adds a sheet; it just stays empty.
  if (!given.is_object()) return;
  if (const json* columns = opt_array(given, "columns")) write_header(sheet, *columns, formats);
  const json* rows = opt_array(given, "rows");
  if (rows == nullptr) return;
  // Data rows start at row 1 whether or not there is a header. A non-array row stays blank but
  // still uses up its row, so later rows keep their positions.
  for (std::size_t i = 0; i < rows->size(); ++i) {
    const json& row = (*rows)[i];
    if (!row.is_array()) continue;
    for (std::size_t c = 0; c < row.size(); ++c) write_cell(sheet, i + 1, c, row[c], formats);
  }
}

// Binary mode keeps the zip bytes exactly as written.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UserError("could not read the finished workbook");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A text whose third character is ':' can only be a time, because a date starts with four digits.
// Any other text is read as a date with an optional time.
std::optional<SheetDateTime> parse_sheet_datetime(std::string_view text) {
  SheetDateTime dt;
  std::string_view s = text;
  if (s.size() >= 3 && s[2] == ':') {
    if (!take_time(s, dt) || !s.empty()) return std::nullopt;
    return dt;
  }
  if (!take_date(s, dt)) return std::nullopt;
  if (s.empty()) return dt;
  // Checked only after a full date: "2024-03-01 13:45" and "2024-03-01T13:45Z" pass, while
  // "2024-03-01x" does not.
  if (!take(s, 'T') && !take(s, ' ')) return std::nullopt;
  if (!take_time(s, dt) || !s.empty()) return std::nullopt;
  return dt;
}

std::string build_workbook(const json& sheets) {
  // The scratch folder holds the output file and the writer's temporary files. It is removed on
  // every exit path, after the bytes have been read or a throw has unwound.
  ScratchFolder scratch;
  std::filesystem::path file = scratch.path() / "workbook.xlsx";
  std::string tmpdir = scratch.path().string();
  lxw_workbook_options options{};
  // `options` keeps a pointer into `tmpdir`. Because `tmpdir` is declared before `owner`, it is
  // destroyed after the workbook.
  options.tmpdir = tmpdir.data();
  WorkbookOwner owner;
  owner.workbook = workbook_new_opt(file.c_str(), &options);
  if (owner.workbook == nullptr) refuse(LXW_ERROR_MEMORY_MALLOC_FAILED);
  lxw_workbook* workbook = owner.workbook;

  Formats formats{workbook_add_format(workbook), workbook_add_format(workbook)};
  if (formats.bold == nullptr || formats.date == nullptr) refuse(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_bold(formats.bold);
  format_set_num_format(formats.date, "yyyy-mm-dd");

  // `added` counts the sheets written, and its pre-increment gives `write_sheet` a 1-based place.
  int added = 0;
  if (sheets.is_array())
    for (const json& given : sheets) write_sheet(workbook, given, ++added, formats);
  // An empty array, like a non-array, ends up with the single sheet named Empty.
  if (added == 0) {
    if (workbook_add_worksheet(workbook, "Empty") == nullptr)
      refuse(LXW_ERROR_MEMORY_MALLOC_FAILED);
  }
  owner.workbook = nullptr;  // closing frees it, whatever the outcome
  // `read_file` runs only when close succeeded, because the file on disk is finished only then.
  check(workbook_close(workbook));
  return read_file(file);
}

namespace commands {

// `save_export` is reached only after the build succeeded, so a refused workbook saves nothing.
CommandValue export_workbook(AppState&, const CommandArgs& args) {
  std::string bytes = build_workbook(args.value("sheets"));
  return json(save_export(exports_dir(), args.text("name"), bytes));
}

}  // namespace commands

}  // namespace zarn
