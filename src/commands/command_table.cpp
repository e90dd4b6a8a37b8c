// The commands the front end and scripts can call.
#include "commands/command_table.h"

#include "accounts/account_sign_in.h"
#include "accounts/account_status.h"
#include "accounts/ai_accounts.h"
#include "agents/agent_commands.h"
#include "commands/decide_proposal.h"
#include "commands/document_commands.h"
#include "commands/environment_command.h"
#include "documents/export_file.h"
#include "documents/export_workbook.h"
#include "documents/read_document.h"
#include "lock/lock_commands.h"
#include "publish/publish_commands.h"
#include "voice/voice_commands.h"
#include "runtime/quenby_session.h"
#include "runtime/run_commands.h"

namespace zarn {

namespace {
// One-letter names for the argument kinds keep each table row short.
constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind OT = ArgKind::OptText;
constexpr ArgKind B = ArgKind::Bool;
constexpr ArgKind J = ArgKind::Json;
// These are the values of CommandEntry::waits: kMain runs the body on the main thread, and kWaits
// runs it on the worker pool.
constexpr bool kMain = false;
constexpr bool kWaits = true;
}  // namespace

const std::vector<CommandEntry>& command_table() {
  // The table is built on the first call and never destroyed. The names and argument lists that
  // CommandArgs points to therefore stay valid until the process ends, even while other statics
  // are torn down.
  static const auto* table = new std::vector<CommandEntry>{
      {"get_state", {}, kMain, commands::get_state},
      {"put_doc", {{"collection", T}, {"doc", J}}, kMain, commands::put_doc},
      {"patch_doc", {{"collection", T}, {"id", T}, {"patch", J}}, kMain, commands::patch_doc},
      {"delete_doc", {{"collection", T}, {"id", T}}, kMain, commands::delete_doc},
      {"set_setting", {{"key", T}, {"value", J}}, kMain, commands::set_setting},
      {"import_snapshot", {{"snapshot", J}}, kMain, commands::import_snapshot},
      {"wipe_workspace", {}, kMain, commands::wipe_workspace},
      {"environment", {}, kWaits, commands::environment},
      {"decide_proposal", {{"id", T}, {"approve", B}}, kMain, commands::decide_proposal},
      {"add_ai_account",
       {{"provider", T}, {"label", T}, {"email", OT}},
       kMain,
       commands::add_ai_account},
      {"remove_ai_account", {{"id", T}}, kMain, commands::remove_ai_account},
      {"base_agents", {}, kMain, commands::base_agents},
      {"sign_in_account", {{"id", T}}, kMain, commands::sign_in_account},
      {"check_account", {{"id", T}}, kWaits, commands::check_account},
      {"run_agent", {{"id", T}, {"reason", OT}}, kMain, commands::run_agent},
      {"stop_agent", {{"id", T}}, kMain, commands::stop_agent},
      {"send_to_quenby", {{"text", T}}, kMain, commands::send_to_quenby},
      {"restart_quenby", {}, kMain, commands::restart_quenby},
      // A hostile file may take seconds to refuse: never on the main thread.
      {"read_document", {{"name", T}, {"data", T}}, kWaits, commands::read_document},
      {"export_file", {{"name", T}, {"contents", T}}, kMain, commands::export_file},
      {"export_workbook", {{"name", T}, {"sheets", J}}, kMain, commands::export_workbook},
      {"lock_available", {}, kMain, commands::lock_available},
      {"unlock", {{"reason", T}}, kWaits, commands::unlock},
      {"voice_status", {}, kMain, commands::voice_status},
      {"set_voice_key", {{"key", T}}, kMain, commands::set_voice_key},
      {"speak", {{"text", T}}, kWaits, commands::speak},
      {"transcribe", {{"audio", T}, {"mime", T}}, kWaits, commands::transcribe},
      {"publishing_status", {}, kMain, commands::publishing_status},
      {"account_check", {}, kWaits, commands::account_check},
      {"set_publishing_secret", {{"secret", T}}, kMain, commands::set_publishing_secret},
      {"publish_sign_in", {}, kWaits, commands::publish_sign_in},
      {"publish_sign_out", {}, kMain, commands::publish_sign_out},
      {"publish_document", {{"document", J}}, kWaits, commands::publish_document},
      {"revoke_publication", {{"id", T}}, kWaits, commands::revoke_publication},
  };
  return *table;
}

const CommandEntry* find_command(std::string_view name) {
  // A linear search by exact name. With duplicate names the first entry wins, and an unknown name
  // returns null.
  for (const auto& entry : command_table())
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace zarn
