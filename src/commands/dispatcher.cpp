// The dispatcher: runs one call's command and answers it exactly once.
#include "commands/dispatcher.h"

#include <exception>
#include <utility>

#include "commands/command_table.h"
#include "support/text.h"

namespace zarn {

ReplyToken::~ReplyToken() {
  if (send_) send_(false, "the command ended without an answer");
}

void ReplyToken::ok(std::string value_text) {
  if (!send_) return;
  auto send = std::move(send_);
  send_ = nullptr;
  send(true, std::move(value_text));
}

void ReplyToken::fail(std::string sentence) {
  if (!send_) return;
  auto send = std::move(send_);
  send_ = nullptr;
  // Every sentence that quotes outside input shows it whole, whatever made it.
  send(false, visible_controls(sentence));
}

std::string command_not_found_text(std::string_view name) {
  // A name can be as long as the call; the sentence quotes only its start.
  return "command " + first_scalars(name, kQuotedNameMax) + " not found";
}

namespace {

// Checks every argument the command takes; answers the first problem as a
// sentence, or an empty text when all are fine.
std::string decode_problem(const CommandEntry& entry, const json& args) {
  for (const auto& arg : entry.args) {
    const json* v = nullptr;
    if (args.is_object()) {
      auto it = args.find(arg.key);
      if (it != args.end()) v = &*it;
    }
    std::string where = "command " + std::string(entry.name) + ": ";
    if (v == nullptr) {
      if (arg.kind == ArgKind::OptText) continue;
      return where + "missing argument " + arg.key;
    }
    switch (arg.kind) {
      case ArgKind::Text:
        if (!v->is_string()) return where + "argument " + arg.key + " must be text";
        break;
      case ArgKind::OptText:
        if (!v->is_string() && !v->is_null())
          return where + "argument " + arg.key + " must be text or null";
        break;
      case ArgKind::Bool:
        if (!v->is_boolean()) return where + "argument " + arg.key + " must be true or false";
        break;
      case ArgKind::Json:
        break;
    }
  }
  return "";
}

// Only the keys the command knows travel on to the body.
json known_args(const CommandEntry& entry, const json& args) {
  json out = json::object();
  if (!args.is_object()) return out;
  for (const auto& arg : entry.args) {
    auto it = args.find(arg.key);
    if (it != args.end()) out[arg.key] = *it;
  }
  return out;
}

std::string given_up(const CommandEntry& entry) {
  return "the command " + std::string(entry.name) + " failed";
}

}  // namespace

bool dispatch_command(AppState& app, std::string_view name, const json& args, ReplyToken&& reply) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return false;
  dispatch_entry(app, *entry, args, std::move(reply));
  return true;
}

void dispatch_entry(AppState& app, const CommandEntry& command, const json& args,
                    ReplyToken&& reply_in) {
  const CommandEntry* entry = &command;
  ReplyToken reply = std::move(reply_in);
  std::string problem = decode_problem(*entry, args);
  if (!problem.empty()) {
    reply.fail(problem);
    return;
  }
  if (entry->body == nullptr) return reply.fail(std::string(entry->name) + " is not available yet");
  CommandArgs decoded(entry->name, entry->args, known_args(*entry, args));
  if (!entry->waits) {
    std::string text;
    try {
      text = entry->body(app, decoded).text();
    } catch (...) {
      return reply.fail(user_sentence(given_up(*entry)));
    }
    return reply.ok(std::move(text));
  }
  answer_off_main(*app.host.workers, *app.host.main, given_up(*entry), std::move(reply),
                  [&app, entry, decoded = std::make_shared<CommandArgs>(std::move(decoded))] {
                    return entry->body(app, *decoded).text();
                  });
}

}  // namespace zarn
