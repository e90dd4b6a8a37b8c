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
// Removes a record, never through a linked ledger folder.
void remove_child_record(const std::filesystem::path& file);
// Kills, until none is left alive, the descendants of this process that carry
// the mark entry ("KEY=VALUE"); those adopted here are then collected.
void end_marked_descendants(const std::string& mark_entry);
// Ends what the recorded children of an earlier process left behind (the
// processes that carry a record's mark, with the groups they lead) and clears
// those records. A record of a process that is still alive stays, and so does
// whatever does not read as a record: the folder is read without following a
// link, and only small regular files in it are read at all.
void end_left_children(const std::filesystem::path& ledger_dir);

}  // namespace zarn
