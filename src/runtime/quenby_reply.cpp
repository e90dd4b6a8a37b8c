// Posts a reply of the chief of staff into the chat.
#include "runtime/quenby_reply.h"

#include "store/chat_messages.h"
#include "store/records.h"
#include "support/failure_note.h"

namespace zarn {

void post_quenby_reply(AgentSupervisor& supervisor, std::string_view text, const json& steps) {
  try {
    put_new_chat_message(*supervisor.store, quenby_reply_doc(text, steps));
  } catch (const std::exception&) {
    note_failure("save Quenby's reply");
  }
  emit_changed(supervisor.events);
}

}  // namespace zarn
