// Random ids: UUIDs and prefixed short ids.
#include "support/ids.h"

#include <glib.h>

namespace zarn {

std::string uuid_v4() {
  gchar* text = g_uuid_string_random();
  std::string out(text);
  g_free(text);
  return out;
}

std::string short_id(std::string_view prefix, size_t chars) {
  return std::string(prefix) + "-" + uuid_v4().substr(0, chars);
}

}  // namespace zarn
