#pragma once
// Opens through GIO's default applications; reveals through the file
// manager's D-Bus interface, else opens the containing folder.
#include <memory>

#include "platform/opener.h"

namespace zarn {

std::unique_ptr<Opener> make_gio_opener();

}  // namespace zarn
