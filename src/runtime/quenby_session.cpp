// The chief of staff's chat: one long-lived agent tool process that takes every chat message.
#include "runtime/quenby_session.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "agents/agent_command_line.h"
#include "agents/stream_messages.h"
#include "agents/tool_permissions.h"
#include "runtime/lasting_writes.h"
#include "runtime/line_reader.h"
#include "runtime/quenby_key.h"
#include "runtime/quenby_reply.h"
#include "runtime/run_process.h"
#include "runtime/run_steps.h"
#include "store/chat_messages.h"
#include "store/records.h"
#include "support/child_process.h"
#include "support/failure_note.h"
#include "support/failure_sentence.h"
#include "support/text.h"
#include "support/wide_numbers.h"
#include "support/time_text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

constexpr const char* kLostSession =
    "I lost my session. Send that again and I'll start a fresh one.";
constexpr const char* kWentWrong = "Something went wrong on my side. Try again in a moment.";

std::string cannot_start_yet(std::string reason) {
  // The reason may already end its own sentence.
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return "I can't start yet: " + reason + ".";
}

std::string codex_refusal(const json& account) {
  return opt_text(account, "label").value_or("This account") +
         " is a Codex account, and Codex cannot reach Zarn's tools without a person approving "
         "each one. Move this agent to a Claude account.";
}

void kill_child(QuenbyChild& child) {
  std::lock_guard<RankedMutex> guard(child.mutex);
  child.process->kill_group(SIGKILL);
}

// Closes the input and lets go of the process; does not kill it.
void drop_session(std::shared_ptr<QuenbySession>& slot) {
  if (slot) slot->input->close();
  slot.reset();
}

bool holds(const AgentSupervisor& sup, const std::shared_ptr<QuenbyChild>& child) {
  return sup.quenby_session && sup.quenby_session->child == child;
}

// Writes the typing state; call under the session mutex. Throws the store's failure.
void save_typing_state(AgentSupervisor& sup, const json& state) {
  sup.typing_writes.fetch_add(1);
  put_setting(*sup.store, setting_key::quenby, state);
}

// The same, for the state that ends typing (under the session mutex too): a
// store that refuses it (a full disk) is asked again until it takes, unless a
// newer state was written since.
void put_typing_state(const SupervisorPtr& sup, const json& state) {
  try {
    save_typing_state(*sup, state);
    return;
  } catch (...) {
    note_failure("save Quenby's typing state");
  }
  std::uint64_t mine = sup->typing_writes.load();
  std::weak_ptr<AgentSupervisor> weak = sup;
  retry_until_taken(
      sup,
      [weak, state, mine] {
        auto strong = weak.lock();
        if (!strong) return;
        std::lock_guard<RankedMutex> guard(strong->quenby_mutex);
        if (strong->typing_writes.load() != mine) return;
        put_setting(*strong->store, setting_key::quenby, state);
      },
      "save Quenby's typing state");
}

// A session that stopped taking its input or fell silent while it owed an
// answer ends as one whose process was lost, unless a newer one took its place.
void end_lost_session(const SupervisorPtr& sup, const std::shared_ptr<QuenbyChild>& child) {
  {
    std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
    if (!holds(*sup, child)) return;
    kill_child(*child);
    drop_session(sup->quenby_session);
    put_typing_state(sup, quenby_state_idle());
  }
  post_quenby_reply(*sup, kLostSession, json::array());
}

// The runs' silence rule, for the chat: no line for the silence limit while an
// answer is owed ends the session.
void watch_session(const std::weak_ptr<AgentSupervisor>& weak,
                   const std::shared_ptr<QuenbyChild>& child) {
  for (;;) {
    auto sup = weak.lock();
    if (!sup) return;
    RuntimeTimings timings = sup->timings;
    sup.reset();
    std::this_thread::sleep_for(timings.watchdog_interval);
    sup = weak.lock();
    if (!sup) return;
    {
      std::lock_guard<RankedMutex> guard(child->mutex);
      if (child_has_exited(*child->process)) return;
    }
    {
      std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
      if (!holds(*sup, child)) return;
    }
    if (child->unanswered.load() > 0 &&
        steady_ms() - child->last_output_ms.load() > timings.silence_limit_ms) {
      end_lost_session(sup, child);
      return;
    }
  }
}

json quenby_agent_or_empty(AgentSupervisor& sup) {
  try {
    auto doc = get_doc(*sup.store, kAgents, kQuenbyId);
    if (doc && doc->is_object()) return *doc;
  } catch (...) {
    note_failure("read Quenby's agent");
  }
  return json::object();
}

// Reads one session's output until it ends. A session that is no longer the
// installed one still posts the answers it gets, but neither answers
// permission requests nor touches the typing flag of a newer session.
class QuenbyReader {
 public:
  QuenbyReader(SupervisorPtr sup, std::shared_ptr<QuenbyChild> child)
      : sup_(std::move(sup)), child_(std::move(child)) {}

  void run() {
    LineReader reader(child_->process->stdout_fd(), child_->process->exit_fd(), [child = child_] {
      std::lock_guard<RankedMutex> guard(child->mutex);
      return child_has_exited(*child->process);
    });
    reader_ = &reader;
    std::string line;
    while (reader.next(line)) {
      child_->last_output_ms.store(steady_ms());
      json message = parse_json_keeping_wide_numbers(line);
      if (message.is_discarded()) continue;  // not a message: the stream holds nothing else we read
      auto type = opt_text(message, "type");
      if (type == "assistant") {
        assistant(message);
      } else if (type == "control_request") {
        control_request(message);
      } else if (type == "result") {
        result(message);
      }
    }
    end();
  }

 private:
  // Writes the typing state while the slot holds this session or none.
  void typing_state(const json& state) {
    std::lock_guard<RankedMutex> guard(sup_->quenby_mutex);
    if (sup_->quenby_session && !holds(*sup_, child_)) return;
    if (state.value("typing", false)) {
      try {
        save_typing_state(*sup_, state);
      } catch (...) {
        note_failure("save Quenby's typing state");
      }
    } else {
      put_typing_state(sup_, state);
    }
  }

  void assistant(const json& message) {
    const json* inner = opt_object(message, "message");
    const json* content = inner ? opt_array(*inner, "content") : nullptr;
    if (content == nullptr) return;
    for (const auto& block : *content) {
      auto kind = opt_text(block, "type");
      if (kind == "text") {
        std::string text = trim_white(opt_text(block, "text").value_or(""));
        if (!text.empty()) last_text_ = text;
      } else if (kind == "tool_use") {
        auto described = describe_tool_call(opt_text(block, "name").value_or("tool"),
                                            field_or_null(block, "input"));
        if (described.label == "ToolSearch") continue;
        keep_step(steps_, tool_step(described.label, described.detail));
        // Steps that come faster than they are shown are shown together.
        if (reader_->line_waiting()) continue;
        typing_state(quenby_state_typing(json(steps_)));
        emit_changed(sup_->events);
      }
    }
  }

  void control_request(const json& message) {
    std::string request_id = opt_text(message, "request_id").value_or("");
    const json* request = opt_object(message, "request");
    std::string answer;
    if (request != nullptr && opt_text(*request, "subtype") == "can_use_tool") {
      std::string tool = opt_text(*request, "tool_name").value_or("tool");
      ToolDecision decision = decide_tool_permission(quenby_agent_or_empty(*sup_), tool);
      // The chat files no proposals: an Ask is denied with its own message.
      answer = decision.kind == ToolDecision::Allow
                   ? control_permission_response(request_id, true, field_or_null(*request, "input"))
                   : control_permission_response(request_id, false, decision.message);
    } else {
      answer = control_error_response(request_id);
    }
    std::lock_guard<RankedMutex> guard(sup_->quenby_mutex);
    if (holds(*sup_, child_)) sup_->quenby_session->input->send(std::move(answer));
  }

  void result(const json& message) {
    for (int owed = child_->unanswered.load(); owed > 0;)
      if (child_->unanswered.compare_exchange_weak(owed, owed - 1)) break;
    std::string reply;
    if (opt_text(message, "subtype") == "success") {
      std::string text = trim_white(opt_text(message, "result").value_or(""));
      reply = text.empty() ? last_text_ : text;
    } else {
      reply = kWentWrong;
    }
    typing_state(quenby_state_idle());
    post_quenby_reply(*sup_, reply, json(steps_));
    steps_.clear();
    last_text_.clear();
  }

  void end() {
    // Reap the process so a killed session leaves no zombie.
    {
      std::lock_guard<RankedMutex> guard(child_->mutex);
      if (!child_has_exited(*child_->process)) {
        child_->process->kill_group(SIGKILL);
        child_->process->wait_for(std::chrono::seconds(5));
      }
    }
    {
      std::lock_guard<RankedMutex> guard(sup_->quenby_mutex);
      if (holds(*sup_, child_)) drop_session(sup_->quenby_session);
      if (!sup_->quenby_session) put_typing_state(sup_, quenby_state_idle());
    }
    emit_changed(sup_->events);
  }

  SupervisorPtr sup_;
  std::shared_ptr<QuenbyChild> child_;
  std::vector<json> steps_;
  std::string last_text_;
  const LineReader* reader_ = nullptr;
};

void drain_stderr(const std::shared_ptr<QuenbyChild>& child) {
  LineReader reader(child->process->stderr_fd(), child->process->exit_fd(), [child] {
    std::lock_guard<RankedMutex> guard(child->mutex);
    return child_has_exited(*child->process);
  });
  reader.skip_all();
}

// Starts a session and installs it; answers why it could not start.
std::optional<std::string> start_session(const SupervisorPtr& sup) {
  std::shared_ptr<QuenbyChild> child;
  try {
    RunAccount resolved = resolve_run_account(*sup, kQuenbyId);
    // Codex cannot reach the tools without a person approving each one,
    // in the chat just as in a run.
    if (opt_text(resolved.account, "provider") == kCodexProvider)
      return cannot_start_yet(codex_refusal(resolved.account));
    try {
      patch_doc_merge(*sup->store, kAgents, kQuenbyId, {{"lastError", nullptr}});
    } catch (...) {
      note_failure("clear Quenby's last error");
    }
    std::string session_id = new_id("quenby");
    ChildLaunch launch = claude_command(resolved.agent, resolved.account, std::nullopt, session_id,
                                        sup->tool_context());
    child = std::make_shared<QuenbyChild>();
    try {
      child->process = ChildProcess::spawn(launch);
    } catch (const std::exception& e) {
      throw UserError("could not start Quenby: " + spawn_reason(e.what(), launch.argv[0]));
    }
    if (child->process->stdout_fd() < 0) throw UserError("no stdout");
    if (!launch.pipe_stdin) throw UserError("no stdin");
  } catch (...) {
    std::string sentence = user_sentence("start Quenby");
    if (child && child->process) kill_child(*child);
    return cannot_start_yet(sentence);
  }

  try {
    std::thread([child] { drain_stderr(child); }).detach();
  } catch (const std::system_error&) {
    // Without its drain a chatty tool may stall; it still ends with the session.
    note_failure("drain Quenby's standard error");
  }
  // The writer ends a session that stops taking its input, as a lost one.
  std::weak_ptr<AgentSupervisor> weak = sup;
  auto input = ChildInput::open(
      child->process->release_stdin(), sup->timings.input_stall_limit,
      [weak, child] {
        if (auto strong = weak.lock()) end_lost_session(strong, child);
      },
      sup->timings.input_queue_limit);
  {
    std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
    auto session = std::make_shared<QuenbySession>();
    session->key = quenby_session_key(*sup);
    session->child = child;
    session->input = std::move(input);
    drop_session(sup->quenby_session);
    sup->quenby_session = std::move(session);
  }
  try {
    std::thread([weak, child] { watch_session(weak, child); }).detach();
  } catch (const std::system_error&) {
    // Without its watchdog a hung session still ends when its input stalls or on restart.
  }
  try {
    std::thread([sup, child] { read_quenby_output(sup, child); }).detach();
  } catch (const std::system_error&) {
    std::string sentence = user_sentence("read Quenby's answers");
    std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
    kill_child(*child);
    if (holds(*sup, child)) drop_session(sup->quenby_session);
    return cannot_start_yet(sentence);
  }
  return std::nullopt;
}

}  // namespace

void send_to_quenby_session(const SupervisorPtr& sup, std::string_view raw_text) {
  std::string text = trim_white(raw_text);
  if (text.empty()) return;
  put_new_chat_message(*sup->store, user_message_doc(text));
  emit_changed(sup->events);

  bool have_session = false;
  {
    std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
    if (sup->quenby_session && quenby_session_key(*sup) != sup->quenby_session->key) {
      kill_child(*sup->quenby_session->child);
      drop_session(sup->quenby_session);
    }
    have_session = sup->quenby_session != nullptr;
  }
  if (!have_session) {
    if (auto failure = start_session(sup)) {
      post_quenby_reply(*sup, *failure, json::array());
      return;
    }
  }

  // The typing flag goes up before the line goes out: an answer that comes
  // back at once then always lowers it after, never before.
  bool written = false;
  std::optional<std::string> typing_error;
  {
    std::lock_guard<RankedMutex> guard(sup->quenby_mutex);
    if (sup->quenby_session) {
      try {
        save_typing_state(*sup, quenby_state_typing());
      } catch (...) {
        typing_error = user_sentence("show that Quenby is typing");
      }
      QuenbyChild& child = *sup->quenby_session->child;
      written = sup->quenby_session->input->send(user_message_line(text));
      // Silence counts from the first message the session owes an answer to.
      if (written && child.unanswered.fetch_add(1) == 0) child.last_output_ms.store(steady_ms());
    }
    if (!written) {
      // A session that takes no more input is ended, not left beside the next one.
      if (sup->quenby_session) kill_child(*sup->quenby_session->child);
      drop_session(sup->quenby_session);
      put_typing_state(sup, quenby_state_idle());
    }
  }
  if (!written) {
    post_quenby_reply(*sup, kLostSession, json::array());
    return;
  }
  if (typing_error) throw UserError(*typing_error);
  emit_changed(sup->events);
}

void read_quenby_output(const SupervisorPtr& supervisor,
                        const std::shared_ptr<QuenbyChild>& child) {
  QuenbyReader(supervisor, child).run();
}

void restart_quenby_session(AgentSupervisor& sup) {
  std::lock_guard<RankedMutex> guard(sup.quenby_mutex);
  if (!sup.quenby_session) return;
  kill_child(*sup.quenby_session->child);
  drop_session(sup.quenby_session);
}

namespace commands {

CommandValue send_to_quenby(AppState& app, const CommandArgs& args) {
  send_to_quenby_session(app.supervisor, args.text("text"));
  return nullptr;
}

CommandValue restart_quenby(AppState& app, const CommandArgs&) {
  restart_quenby_session(*app.supervisor);
  return nullptr;
}

}  // namespace commands

}  // namespace zarn
