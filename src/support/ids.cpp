// Random ids: UUIDs and prefixed short ids.
#include "support/ids.h"

#include <glib.h>

#include "support/gobject_ptr.h"

namespace zarn {

std::string uuid_v4() { return std::string(GCharPtr(g_uuid_string_random()).get()); }

std::string short_id(std::string_view prefix, size_t chars) {
  return std::string(prefix) + "-" + uuid_v4().substr(0, chars);
}

}  // namespace zarn
