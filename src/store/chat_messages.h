#pragma once
// Storing chat messages under ids that name their millisecond.
#include "store/workspace_store.h"

namespace zarn {

// Stores a new chat message ("m{ms}u" or "m{ms}q", with `sort` the same ms).
// A message never replaces another: when its id is taken (two messages in one
// millisecond, or a clock that went back) it takes the next free millisecond.
// Answers the document as stored.
json put_new_chat_message(WorkspaceStore& store, json message);

}  // namespace zarn
