#include "commands/document_commands.h"

#include <algorithm>
#include <map>
#include <string>

#include "store/canonical_json.h"
#include "store/collections.h"
#include "support/user_error.h"

namespace zarn::commands {

namespace {

// Stored text as it goes into an answer: canonical text is used as it is,
// anything else (another writer's key order, say) is read and written again.
void append_stored(std::string& out, std::string_view stored) {
  if (is_canonical_json(stored)) {
    out.append(stored);
  } else {
    out.append(dump(parse_json(stored)));
  }
}

}  // namespace

CommandValue get_state(AppState& app, const CommandArgs&) {
  std::map<std::string, std::string> parts;  // key -> JSON text, sorted like every object
  std::vector<std::string> agent_ids;
  for (auto name : kWorkspaceCollections) {
    std::string text = "[";
    bool agents = name == "agents";
    app.store->locked([&](Connection& c) {
      rows::each_doc_text(c, name, [&](std::string_view stored) {
        if (text.size() > 1) text.push_back(',');
        append_stored(text, stored);
        if (agents) {
          json doc = parse_json(stored);
          if (auto id = opt_text(doc, "id")) agent_ids.push_back(*id);
        }
      });
    });
    text.push_back(']');
    parts.emplace(std::string(name), std::move(text));
  }
  std::string settings = "{";
  app.store->locked([&](Connection& c) {
    std::map<std::string, std::string> sorted;
    rows::each_setting_text(c, [&](std::string_view key, std::string_view stored) {
      std::string value;
      append_stored(value, stored);
      sorted[std::string(key)] = std::move(value);
    });
    for (auto& [key, value] : sorted) {
      if (settings.size() > 1) settings.push_back(',');
      settings += dump(json(key));
      settings.push_back(':');
      settings += value;
    }
  });
  settings.push_back('}');
  parts.emplace("settings", std::move(settings));
  json running = json::array();
  for (const auto& id : agent_ids)
    if (app.supervisor && app.supervisor->is_agent_running(id)) running.push_back(id);
  parts.emplace("running", dump(running));

  std::string out = "{";
  for (auto& [key, value] : parts) {
    if (out.size() > 1) out.push_back(',');
    out += dump(json(key));
    out.push_back(':');
    out += value;
  }
  out.push_back('}');
  return CommandValue::from_text(std::move(out));
}

CommandValue put_doc(AppState& app, const CommandArgs& args) {
  put_doc_row(*app.store, args.text("collection"), args.value("doc"));
  emit_changed(app.events());
  return nullptr;
}

CommandValue patch_doc(AppState& app, const CommandArgs& args) {
  json merged =
      patch_doc_merge(*app.store, args.text("collection"), args.text("id"), args.value("patch"));
  emit_changed(app.events());
  return merged;
}

CommandValue delete_doc(AppState& app, const CommandArgs& args) {
  delete_doc_row(*app.store, args.text("collection"), args.text("id"));
  emit_changed(app.events());
  return nullptr;
}

CommandValue set_setting(AppState& app, const CommandArgs& args) {
  put_setting(*app.store, args.text("key"), args.value("value"));
  emit_changed(app.events());
  return nullptr;
}

CommandValue import_snapshot(AppState& app, const CommandArgs& args) {
  const json& snapshot = args.value("snapshot");
  // All or nothing: a failure part-way leaves the workspace as it was.
  app.store->transaction([&](Connection& c) {
    for (auto name : kWorkspaceCollections) {
      const json* docs = opt_array(snapshot, name);
      if (docs == nullptr) continue;
      rows::delete_collection(c, name);
      for (size_t i = 0; i < docs->size(); ++i) {
        const json& doc = (*docs)[i];
        if (!doc.is_object())
          throw UserError("a " + std::string(name) + " document needs a string id");
        if (doc.contains("sort")) {
          rows::put_doc(c, name, doc);
        } else {
          json with_sort = doc;
          with_sort["sort"] = static_cast<double>(i);
          rows::put_doc(c, name, with_sort);
        }
      }
    }
    if (const json* settings = opt_object(snapshot, "settings"))
      for (auto it = settings->begin(); it != settings->end(); ++it)
        rows::put_setting(c, it.key(), it.value());
  });
  emit_changed(app.events());
  return nullptr;
}

CommandValue wipe_workspace(AppState& app, const CommandArgs&) {
  app.store->transaction([](Connection& c) { c.exec("DELETE FROM docs; DELETE FROM settings;"); });
  emit_changed(app.events());
  return nullptr;
}

}  // namespace zarn::commands
