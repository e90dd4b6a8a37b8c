// Start-up steps shared by every host: the former directory's move and opening the store.
#include "lib/startup.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "lib/paths.h"

namespace zarn {

namespace {
[[noreturn]] void fail_open(const std::string& text) {
  std::fprintf(stderr, "open the workspace store: %s\n", text.c_str());
  std::fflush(stderr);
  _exit(1);
}
}  // namespace

StorePtr open_workspace_store() {
  std::filesystem::path db = database_path();
  std::filesystem::path parent = db.parent_path();
  if (!parent.empty()) {
    std::error_code ec = create_private_folders(parent);
    if (ec) fail_open(ec.message());
  }
  make_data_dir_private(parent);
  try {
    return WorkspaceStore::open(db);
  } catch (const std::exception& e) {
    fail_open(e.what());
  }
}

StorePtr start_workspace() {
  PathInputs inputs = read_path_inputs();
  if (!zdx_home_text(inputs)) migrate_legacy_data_dir(data_dir_for(inputs));
  return open_workspace_store();
}

}  // namespace zarn
