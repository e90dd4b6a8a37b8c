#pragma once
// The numbered shapes of the stored data, and the steps that bring a file of
// an older shape to this build's. `meta.schema_version` names the shape a file
// has; each step runs once, and all of them with the new version in one
// transaction, so a failure leaves the file as it was.
#include <optional>
#include <string>
#include <vector>

#include "store/workspace_store.h"
#include "support/json.h"

namespace zarn {

// 1: the first shape.
// 2: every stored mirror answer names the meeting it was given for, or "|" when
//    no single meeting held its key (answers were first stored without one).
inline constexpr int kSchemaVersion = 2;

struct SchemaOutcome {
  int found = 0;    // the file's version before this open (0 when unreadable)
  int version = 0;  // the file's version after it
  bool newer() const { return found > kSchemaVersion; }
};

// The version a file records, or nullopt when the row is missing or not a number.
std::optional<int> stored_schema_version(WorkspaceStore& store);

// Runs the steps from the file's version up to kSchemaVersion and records it,
// in one transaction. A file of a newer version is left untouched: this build
// cannot know what to undo, and writing its own number over it would hide that.
SchemaOutcome migrate_schema(WorkspaceStore& store);

// The owner of each mirror answer stored without one, from the events as
// stored; the settings value to store, or nullopt when every answer has one.
std::optional<json> claimed_mirror_answers(const json& decisions, const json& owners,
                                           const std::vector<json>& events);

// The sentence the user hears when the file is of a newer version.
std::string newer_schema_notice(const SchemaOutcome& outcome);

}  // namespace zarn
