#pragma once
// The chief of staff's chat: one long-lived process of the agent tool that
// takes every chat message on its input, kept while its configuration stays
// the same. A reader thread turns its output into live tool steps, answers
// its permission requests and posts each answer as a chat message.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/agent_supervisor.h"
#include "runtime/app_state.h"
#include "support/child_input.h"
#include "support/child_process.h"

namespace zarn {

inline constexpr std::string_view kQuenbyId = "quenby";

// The session's process, shared by the slot, its reader and its watchdog.
struct QuenbyChild {
  RankedMutex mutex{
      LockRank::QuenbyChild};  // kills and exit checks; inside quenby_mutex when both are held
  std::unique_ptr<ChildProcess> process;
  std::atomic<std::int64_t> last_output_ms{0};  // steady_ms() of the last line read, or of the
                                                // message handed over while none was waiting
  std::atomic<int> unanswered{0};               // messages handed over and not yet answered
};

// The live session in the supervisor's slot (guarded by quenby_mutex). Its
// input is queued to only under that mutex, so lines never interleave; the
// writing itself happens on the input's own thread.
struct QuenbySession {
  std::string key;
  std::shared_ptr<QuenbyChild> child;
  std::shared_ptr<ChildInput> input;
};

// Stores the user's message, makes sure a fitting session runs and hands the
// message on. Throws UserError only when the message or the typing flag
// cannot be stored.
void send_to_quenby_session(const SupervisorPtr& supervisor, std::string_view text);
// Ends the session, if any; its reader then sees the end of the output.
void restart_quenby_session(AgentSupervisor& supervisor);

// The body of a session's reader thread: reads the child's output to its end.
void read_quenby_output(const SupervisorPtr& supervisor, const std::shared_ptr<QuenbyChild>& child);

namespace commands {
CommandValue send_to_quenby(AppState& app, const CommandArgs& args);
CommandValue restart_quenby(AppState& app, const CommandArgs& args);
}  // namespace commands

}  // namespace zarn
