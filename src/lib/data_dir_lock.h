#pragma once
// One app on one data directory: a lock on a file in it, held until the
// process ends, so a second window or headless host never runs beside the
// first (two schedulers would start every agent twice).
#include <filesystem>

namespace zarn {

inline constexpr const char* kDataDirLockName = "zdx.lock";

// Takes the lock for the rest of the process; false when another process
// holds it. A lock file that cannot be made at all does not stop the start:
// the store then says what is wrong with the folder.
bool hold_data_dir_lock(const std::filesystem::path& dir);

}  // namespace zarn
