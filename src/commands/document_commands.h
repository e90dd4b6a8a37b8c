#pragma once
// The workspace document commands (get_state, put_doc, patch_doc,
// delete_doc, settings) and the visitor get_state answers through.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_args.h"
#include "commands/command_value.h"
#include "runtime/app_state.h"

namespace zarn::commands {

// What get_state answers, piece by piece in the answer's key order: each
// collection's name, then its documents' JSON texts; `running`; `settings` by
// key. Stored text is handed on as it is when it is canonical, and read and
// written again otherwise (texts found canonical before are not scanned again).
class StateVisitor {
 public:
  virtual ~StateVisitor() = default;
  virtual void collection(std::string_view name) = 0;
  // False when the visitor still holds the collection as stored: its rows are not read.
  // The agents are always read, for the live runs.
  virtual bool wants(std::string_view) { return true; }
  virtual void doc(std::string_view text) = 0;
  virtual void running(const json& agent_ids) = 0;
  virtual void settings(const std::map<std::string, std::string>& values) = 0;
};
// A part of the workspace: the collections it leaves out (visited with no
// documents; never the agents, read for the live runs), and the days whose
// events it keeps (every event when empty).
struct StatePart {
  std::set<std::string, std::less<>> left_out;
  std::string events_from, events_to;  // "YYYY-MM-DD", both or neither
};
// Throws the store's or the reader's failure, as get_state answers it. With a
// part, only that part is visited.
void visit_state(AppState& app, StateVisitor& visit, const StatePart* part = nullptr);
// Reads the workspace once as get_state does and answers nothing, so that the
// page's first load finds it in the store's page cache and its texts checked.
// Any thread; a failure is left for that load to meet.
void read_state_ahead(AppState& app);

CommandValue get_state(AppState& app, const CommandArgs& args);
CommandValue put_doc(AppState& app, const CommandArgs& args);
CommandValue patch_doc(AppState& app, const CommandArgs& args);
CommandValue delete_doc(AppState& app, const CommandArgs& args);
CommandValue set_setting(AppState& app, const CommandArgs& args);
CommandValue import_snapshot(AppState& app, const CommandArgs& args);
CommandValue wipe_workspace(AppState& app, const CommandArgs& args);

}  // namespace zarn::commands
