// Storing chat messages under ids that name their millisecond.
#include "store/chat_messages.h"

#include <string>

#include "store/records.h"

namespace zarn {

json put_new_chat_message(WorkspaceStore& store, json message) {
  const std::string id = message.value("id", std::string());
  const char sender = id.empty() ? 'u' : id.back();
  std::int64_t ms = message.value("sort", std::int64_t{0});
  return store.transaction([&](Connection& c) {
    std::string free_id = id;
    while (rows::get_doc(c, kMessages, free_id)) free_id = "m" + std::to_string(++ms) + sender;
    message["id"] = free_id;
    message["sort"] = ms;
    rows::put_doc(c, kMessages, message);
    return message;
  });
}

}  // namespace zarn
