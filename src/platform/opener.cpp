// Opens addresses and files in their default application, and reveals items in the file manager.
#include "platform/opener.h"

#include <mutex>

#include "platform/opener_gio.h"

namespace zarn {

namespace {
std::mutex opener_mutex;
// Leaked on purpose, like the other process-wide services.
Opener* current_opener = nullptr;
}  // namespace

Opener& opener() {
  std::lock_guard<std::mutex> guard(opener_mutex);
  if (current_opener == nullptr) current_opener = make_gio_opener().release();
  return *current_opener;
}

void set_opener_for_tests(std::unique_ptr<Opener> replacement) {
  std::lock_guard<std::mutex> guard(opener_mutex);
  delete current_opener;
  current_opener = replacement.release();
}

}  // namespace zarn
