// The run loop: hands the tool its task, reads its messages and records what it does.
#include "runtime/agent_run.h"

#include "agents/stream_messages.h"
#include "agents/tool_permissions.h"
#include <signal.h>

#include <map>
#include <set>

#include "runtime/line_reader.h"
#include "runtime/run_process.h"
#include "runtime/run_steps.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/child_input.h"
#include "support/text.h"
#include "support/wide_numbers.h"
#include "support/time_text.h"

namespace zarn {

namespace {

// Files a proposal to allow the tool for this agent. A store failure is only noted, so the caller
// still sends its refusal answer to the child.
void file_allow_tool_proposal(AgentSupervisor& sup, const json& agent, std::string_view tool,
                              const std::string& ask_message) {
  try {
    put_doc_row(*sup.store, kProposals, allow_tool_proposal(agent, tool, ask_message));
  } catch (const std::exception&) {
    // The run goes on; the proposal shows with the next change event if it was written.
    note_failure("file a proposal to allow a tool");
  }
}

// Drives one turn of the child. run() sends the task line, then hands each JSON line read from the
// child's output to permission_request, assistant, tool_results or result, building out_ as it
// goes. asked_ and tool_names_ link messages to each other: an id seen in a tool_use block or a
// permission request is matched later against the tool result that carries the same tool_use_id.
class RunLoop {
 public:
  RunLoop(AgentSupervisor& sup, const json& agent, RunningRun& run, std::string_view run_id)
      : sup_(sup), agent_(agent), run_(run), run_id_(run_id) {}

  // input_ is opened at the start of run(), before any message is handled, so every answer goes to
  // the same writer as the task line.
  void answer(std::string line) { input_->send(std::move(line)); }  // a failure is ignored

  // Every control request gets one answer line that carries its request_id, which is empty when
  // the message lacks one. A request with no request object, or of any subtype but can_use_tool,
  // gets an error response.
  void permission_request(const json& message) {
    std::string request_id = opt_text(message, "request_id").value_or("");
    const json* request = opt_object(message, "request");
    if (request == nullptr || opt_text(*request, "subtype") != "can_use_tool") {
      answer(control_error_response(request_id));
      return;
    }
    // Marks the tool use as decided here, so tool_results does not also record the child's result
    // for it as a refusal the child made by itself.
    if (auto use = opt_text(*request, "tool_use_id")) asked_.insert(*use);
    std::string tool = opt_text(*request, "tool_name").value_or("tool");
    ToolDecision decision = decide_tool_permission(agent_, tool);
    switch (decision.kind) {
      case ToolDecision::Allow:
        // Allow hands back the request's input (null when it has none) with the approval.
        answer(control_permission_response(request_id, true, field_or_null(*request, "input")));
        break;
      case ToolDecision::Deny:
        keep_step(out_.steps, denied_step(tool, decision.message));
        answer(control_permission_response(request_id, false, decision.message));
        break;
      // Ask is answered as a refusal as well: the run does not wait for a person, and the filed
      // proposal is where the tool can be allowed later.
      case ToolDecision::Ask:
        keep_step(out_.steps, asked_step(decision.message));
        file_allow_tool_proposal(sup_, agent_, tool, decision.message);
        answer(control_permission_response(
            request_id, false, "The user has not approved this yet; a proposal was filed."));
        break;
    }
  }

  // Each non-empty trimmed text block replaces out_.text, so the last one wins. Each tool_use
  // block stores its id-to-name pair for tool_results.
  void assistant(const json& message) {
    const json* inner = opt_object(message, "message");
    const json* content = inner ? opt_array(*inner, "content") : nullptr;
    if (content == nullptr) return;
    for (const auto& block : *content) {
      auto type = opt_text(block, "type");
      if (type == "text") {
        std::string text = trim_white(opt_text(block, "text").value_or(""));
        if (text.empty()) continue;
        out_.text = text;
        keep_step(out_.steps, text_step(text));
      } else if (type == "tool_use") {
        std::string name = opt_text(block, "name").value_or("tool");
        if (auto use = opt_text(block, "id")) tool_names_[*use] = name;
        auto described = describe_tool_call(name, field_or_null(block, "input"));
        // ToolSearch calls add no step and trigger no live log write, although their name is still
        // kept for their result.
        if (described.label == "ToolSearch") continue;
        keep_step(out_.steps, tool_step(described.label, described.detail));
        // Only tool steps push the live log, so text steps reach the store together with the next
        // tool step.
        write_live_log();
      }
    }
  }

  // The tool's answers to tool uses: those it refused by itself, without
  // asking us, show as refused.
  void tool_results(const json& message) {
    const json* inner = opt_object(message, "message");
    const json* content = inner ? opt_array(*inner, "content") : nullptr;
    if (content == nullptr) return;
    for (const auto& block : *content) {
      auto use = opt_text(block, "tool_use_id").value_or("");
      // A tool use has one result: what was kept for it goes with it.
      auto name = tool_names_.find(use);
      std::string tool = name != tool_names_.end() ? name->second : "tool";
      if (name != tool_names_.end()) tool_names_.erase(name);
      // A use that went through permission_request is skipped, because the decision there already
      // recorded any refusal.
      if (asked_.erase(use) != 0) continue;
      auto refusal = tool_refusal_text(block);
      if (!refusal) continue;
      keep_step(out_.steps, denied_step(tool, *refusal));
    }
  }

  // Stores only the newest kRunLogLimit steps as the run's log. The change event is emitted even
  // when that write failed.
  void write_live_log() {
    try {
      patch_doc_merge(*sup_.store, kRuns, run_id_, {{"log", last_run_steps(out_.steps)}});
    } catch (const std::exception&) {
      // The live log is best effort; the end of the run writes it again.
    }
    emit_changed(sup_.events);
  }

  // True when the turn is over.
  bool result(const json& message) {
    if (auto it = message.find("total_cost_usd"); it != message.end() && it->is_number())
      out_.cost = it->get<double>();
    auto result_text = opt_text(message, "result");
    // Success takes the result text, when there is one, as the final text and clears any earlier
    // error. Failure keeps the result text as the error. Without a result text, a subtype "x"
    // gives "the run ended with x", and no subtype gives "the run ended with an error".
    if (is_successful_result(message)) {
      if (result_text) out_.text = trim_white(*result_text);
      out_.error.reset();
    } else if (result_text) {
      out_.error = *result_text;
    } else {
      out_.error = "the run ended with " + opt_text(message, "subtype").value_or("an error");
    }
    // Any result message ends the turn, whether it succeeded or not.
    return true;
  }

  RunOutcome run(std::string_view task_text) {
    ChildProcess& child = *run_.child;
    // A tool that stops taking its input is ended, so that the run ends too.
    input_ = ChildInput::open(
        child.release_stdin(), sup_.timings.input_stall_limit,
        [process = run_.child] { process->kill_group(SIGKILL); }, sup_.timings.input_queue_limit);
    if (!input_->send(user_message_line(task_text))) return closed_before_task();
    // The reader also watches the exit fd and run_child_exited, so it stops once the child is gone
    // and its pipe is drained.
    LineReader reader(child.stdout_fd(), child.exit_fd(),
                      [this] { return run_child_exited(run_); });
    std::string line;
    bool finished = false;
    while (!finished && reader.next(line)) {
      // Refreshed for every line read, before parsing, so even unparsable lines count as output.
      run_.last_output_ms.store(steady_ms());
      json message = parse_json_keeping_wide_numbers(line);
      if (message.is_discarded() || !message.is_object()) continue;
      auto type = opt_text(message, "type");
      if (type == "control_request") {
        permission_request(message);
      } else if (type == "system") {
        // Only the init message is recorded; it supplies the model and a session-ready step.
        if (opt_text(message, "subtype") != "init") continue;
        out_.model = opt_text(message, "model");
        keep_step(out_.steps, meta_step(session_ready_line(message)));
      } else if (type == "assistant") {
        assistant(message);
      } else if (type == "user") {
        tool_results(message);
      } else if (type == "result") {
        finished = result(message);
      }
    }
    // The output ended without a result. If not one input line was written, the child never got
    // its task, and anything gathered is dropped.
    if (!finished && input_->lines_written() == 0) return closed_before_task();
    // Otherwise the missing result becomes the error, and the steps and text gathered so far are
    // kept.
    if (!finished) out_.error = "the agent stopped before finishing";
    input_->close();
    return std::move(out_);
  }

  RunOutcome closed_before_task() {
    input_->close();
    RunOutcome out;
    out.error = "the agent closed before it got its task";
    return out;
  }

 private:
  AgentSupervisor& sup_;
  const json& agent_;
  RunningRun& run_;
  std::string run_id_;
  RunOutcome out_;
  std::shared_ptr<ChildInput> input_;
  std::set<std::string> asked_;                    // tool uses the tool asked us about
  std::map<std::string, std::string> tool_names_;  // tool use id to tool name
};

}  // namespace

// Keeps the newest steps, oldest first. With a limit of 50 and 120 steps, from is 70 and steps 70
// to 119 are copied; with 30 steps, from is 0 and all of them are copied.
json last_run_steps(const std::vector<json>& steps) {
  json log = json::array();
  size_t from = steps.size() > kRunLogLimit ? steps.size() - kRunLogLimit : 0;
  for (size_t i = from; i < steps.size(); ++i) log.push_back(steps[i]);
  return log;
}

// Builds a fresh RunLoop for this run and runs it on the calling thread. The call blocks until a
// result arrives or the child's output ends.
RunOutcome drive_claude_run(AgentSupervisor& supervisor, const json& agent, RunningRun& run,
                            std::string_view task_text, std::string_view run_id) {
  return RunLoop(supervisor, agent, run, run_id).run(task_text);
}

}  // namespace zarn
