#pragma once
// Building an xlsx workbook from the front end's description of its sheets.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"
#include "support/json.h"

namespace zarn {

// A date and time of day as a spreadsheet cell takes it. A time alone has
// year, month and day 0.
struct SheetDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0;
  double second = 0;
};

// ISO 8601 texts: 2024-03-01, 13:45 (seconds and a fraction optional), or a
// date and a time joined by "T" or a space, optionally ending in "Z". Dates
// must exist and fall in the years 1900 to 9999.
std::optional<SheetDateTime> parse_sheet_datetime(std::string_view text);

inline constexpr const char* kSheetNameNulText = "a sheet name cannot hold a NUL character";

// The xlsx bytes for an array of sheets (anything else: one empty sheet).
// Throws UserError with the writer's own message when it refuses something.
std::string build_workbook(const json& sheets);

}  // namespace zarn

namespace zarn::commands {

CommandValue export_workbook(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
