#include "commands/command_table.h"

#include "accounts/account_sign_in.h"
#include "accounts/account_status.h"
#include "accounts/ai_accounts.h"
#include "commands/decide_proposal.h"
#include "commands/document_commands.h"
#include "commands/environment_command.h"
#include "runtime/quenby_session.h"

namespace zarn {

namespace {
constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind OT = ArgKind::OptText;
constexpr ArgKind B = ArgKind::Bool;
constexpr ArgKind J = ArgKind::Json;
constexpr bool kMain = false;
constexpr bool kWaits = true;
}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const auto* table = new std::vector<CommandSpec>{
      {"get_state", {}, kMain, commands::get_state},
      {"put_doc", {{"collection", T}, {"doc", J}}, kMain, commands::put_doc},
      {"patch_doc", {{"collection", T}, {"id", T}, {"patch", J}}, kMain, commands::patch_doc},
      {"delete_doc", {{"collection", T}, {"id", T}}, kMain, commands::delete_doc},
      {"set_setting", {{"key", T}, {"value", J}}, kMain, commands::set_setting},
      {"import_snapshot", {{"snapshot", J}}, kMain, commands::import_snapshot},
      {"wipe_workspace", {}, kMain, commands::wipe_workspace},
      {"environment", {}, kWaits, commands::environment},
      {"decide_proposal", {{"id", T}, {"approve", B}}, kMain, commands::decide_proposal},
      {"add_ai_account", {{"provider", T}, {"label", T}, {"email", OT}}, kMain,
       commands::add_ai_account},
      {"remove_ai_account", {{"id", T}}, kMain, commands::remove_ai_account},
      {"base_agents", {}, kMain, nullptr},
      {"sign_in_account", {{"id", T}}, kMain, commands::sign_in_account},
      {"check_account", {{"id", T}}, kWaits, commands::check_account},
      {"run_agent", {{"id", T}, {"reason", OT}}, kMain, nullptr},
      {"stop_agent", {{"id", T}}, kMain, nullptr},
      {"send_to_quenby", {{"text", T}}, kMain, commands::send_to_quenby},
      {"restart_quenby", {}, kMain, commands::restart_quenby},
      {"read_document", {{"name", T}, {"data", T}}, kMain, nullptr},
      {"export_file", {{"name", T}, {"contents", T}}, kMain, nullptr},
      {"export_workbook", {{"name", T}, {"sheets", J}}, kMain, nullptr},
      {"lock_available", {}, kMain, nullptr},
      {"unlock", {{"reason", T}}, kWaits, nullptr},
      {"voice_status", {}, kMain, nullptr},
      {"set_voice_key", {{"key", T}}, kMain, nullptr},
      {"speak", {{"text", T}}, kWaits, nullptr},
      {"transcribe", {{"audio", T}, {"mime", T}}, kWaits, nullptr},
      {"publishing_status", {}, kMain, nullptr},
      {"account_check", {}, kWaits, nullptr},
      {"set_publishing_secret", {{"secret", T}}, kMain, nullptr},
      {"publish_sign_in", {}, kWaits, nullptr},
      {"publish_sign_out", {}, kMain, nullptr},
      {"publish_document", {{"document", J}}, kWaits, nullptr},
      {"revoke_publication", {{"id", T}}, kWaits, nullptr},
  };
  return *table;
}

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : command_table())
    if (name == spec.name) return &spec;
  return nullptr;
}

}  // namespace zarn
