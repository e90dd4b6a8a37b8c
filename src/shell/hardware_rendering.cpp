// Whether the machine can draw the page with a graphics processor.
#include "shell/hardware_rendering.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>

namespace zarn::shell {

bool hardware_rendering_available(const std::filesystem::path& dri_folder,
                                  const char* always_software) {
  if (always_software != nullptr && *always_software != '\0' &&
      std::strcmp(always_software, "0") != 0)
    return false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    // Render nodes are what an unprivileged process draws through; card nodes need a seat.
    std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(it->path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace zarn::shell
