#include "lib/setup_app.h"

#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "store/change_watcher.h"

namespace zarn {

AppState& setup_app(Host host, StorePtr store) {
  // Lives for the whole process; never destroyed under the detached threads.
  auto* app = new AppState{store, std::make_shared<AgentSupervisor>(*host.events, store), host};
  try {
    start_store_watcher(*host.events, store);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "start the watcher thread: %s\n", e.what());
    _exit(1);
  }
  return *app;
}

}  // namespace zarn
