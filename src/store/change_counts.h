#pragma once
// How many writes each collection has had, counted in the database file by
// triggers, so a reader learns which collections - and which documents - any
// writer touched (this process, the tool server, the sqlite3 command) without
// reading them. Each document written is noted with its collection's count
// after that write.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"

namespace zarn {

struct ChangeCounts {
  // The file's schema cookie: when it moves, the counting itself may have changed.
  std::int64_t schema = 0;
  std::map<std::string, std::int64_t> by_collection;
};

// Adds the counter table and its triggers when missing; leaves them otherwise.
void add_change_counts(Connection& c);
ChangeCounts read_change_counts(Connection& c);

// One collection's place in the counting (see CollectionMark).
CollectionMark collection_mark(Connection& c, std::string_view collection);

// The ids of the collection's documents written (added, changed or deleted)
// after its count was `since`; none when there are more than `most`.
std::optional<std::vector<std::string>> docs_written_since(Connection& c,
                                                           std::string_view collection,
                                                           std::int64_t since, size_t most);

// The collections whose counts differ between the two readings; none when the
// schema moved between them, since then a count may have been missed.
std::optional<std::set<std::string>> collections_changed(const ChangeCounts& before,
                                                         const ChangeCounts& after);

}  // namespace zarn
