// Feeds arbitrary bytes as a call line to the dispatcher: decoding must answer
// every call exactly once with a value or a sentence, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "runtime/thread_pool.h"

namespace {

class NullSink : public zarn::EventSink {
 public:
  void emit(std::string_view, const zarn::json&) noexcept override {}
};

zarn::AppState& fuzz_app() {
  static zarn::AppState* app = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "zarn-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    auto store = zarn::WorkspaceStore::open(std::filesystem::path(dir) / "zdx.sqlite3");
    auto* sink = new NullSink;
    auto* exec = new zarn::InlineExecutor;
    return new zarn::AppState{store, std::make_shared<zarn::AgentSupervisor>(*sink, store),
                              zarn::Host{sink, exec, exec, exec}};
  }();
  return *app;
}

// Commands that reach outside the workspace (processes, services, files) are
// left out: the target is the decoding and the workspace commands.
bool fuzzable(std::string_view name) {
  for (const char* ok : {"get_state", "put_doc", "patch_doc", "delete_doc", "set_setting",
                         "import_snapshot", "wipe_workspace", "decide_proposal"})
    if (name == ok) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarn::json call = zarn::json::parse(data, data + size, nullptr, false);
  if (call.is_discarded() || !call.is_object()) return 0;
  auto name = zarn::opt_text(call, "cmd");
  if (!name) return 0;
  const zarn::CommandEntry* entry = zarn::find_command(*name);
  if (entry != nullptr && !fuzzable(entry->name)) return 0;
  int answers = 0;
  zarn::ReplyToken reply([&](bool ok, const std::string& text) {
    ++answers;
    // A success is JSON text; a failure is a non-empty sentence.
    if (ok && zarn::json::parse(text, nullptr, false).is_discarded()) std::abort();
    if (!ok && text.empty()) std::abort();
  });
  zarn::json args = call.contains("args") ? call["args"] : zarn::json::object();
  bool found = zarn::dispatch_command(fuzz_app(), *name, args, std::move(reply));
  if (found && answers != 1) std::abort();
  return 0;
}
