#pragma once
// What a child of this process may leave behind, and its ending: the mark
// that its descendants inherit in their environment, and the record of its
// process group in a ledger folder that outlives this process.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zarn {

inline constexpr std::string_view kChildMarkKey = "ZARN_CHILD_MARK";

// A mark no other child of any process shares: the boot, this process, a count.
std::string new_child_mark();
// Records a started child in the ledger file, named by its mark.
void record_child(const std::filesystem::path& file, const std::string& mark, pid_t pid,
                  pid_t parent);
// Kills, until none is left alive, the descendants of this process that carry
// the mark entry ("KEY=VALUE"); those adopted here are then collected.
void end_marked_descendants(const std::string& mark_entry);
// Ends what the recorded children of an earlier process left behind (their
// process groups and marked descendants) and clears the records. A record of
// a process that is still alive stays.
void end_left_children(const std::filesystem::path& ledger_dir);

}  // namespace zarn
