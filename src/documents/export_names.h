#pragma once
// Naming rules of exports: the file name in the exports folder and the
// names of a workbook's sheets.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"

namespace zarn {

inline constexpr std::size_t kExportNameMax = 120;  // bytes of the cleaned name
inline constexpr const char* kExportNameRefusedText = "that export needs a simple file name";
inline constexpr std::size_t kSheetNameMax = 31;  // Unicode scalar values

// Each character other than A-Z, a-z, 0-9, "-", "." and "_" becomes one "-".
std::string clean_export_name(std::string_view name);
// The cleaned name, or nullopt when it cannot be used: an empty name, one
// whose cleaned form starts with "." (so never "." or ".."), or one too long.
std::optional<std::string> export_file_name(std::string_view name);

// The name of the n-th sheet (counted from 1) from its `name` value.
std::string sheet_name_for(const json& name, int n);

}  // namespace zarn
