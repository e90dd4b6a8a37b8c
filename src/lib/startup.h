#pragma once
#include "store/workspace_store.h"

namespace zarn {

// Start-up steps shared by every host: the former directory's move (only when
// ZDX_HOME is not set as text) and opening the store. A store that cannot be
// opened ends the process with "open the workspace store: ...".
StorePtr open_workspace_store();
StorePtr start_workspace();

}  // namespace zarn
