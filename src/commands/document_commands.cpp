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
  // The answer is written straight from the stored text with its keys in
  // sorted order; the last answer's size saves the buffer's regrowth.
  thread_local size_t size_hint = 0;
  std::vector<std::string_view> keys(kWorkspaceCollections.begin(), kWorkspaceCollections.end());
  keys.push_back("running");
  keys.push_back("settings");
  std::sort(keys.begin(), keys.end());

  std::vector<std::string> agent_ids;
  size_t running_at = 0;
  std::string out;
  out.reserve(size_hint);
  out.push_back('{');
  for (auto key : keys) {
    if (out.size() > 1) out.push_back(',');
    out.push_back('"');
    out.append(key);  // fixed names, nothing to escape
    out += "\":";
    if (key == "running") {
      running_at = out.size();  // filled in once the agents are known
      continue;
    }
    if (key == "settings") {
      app.store->locked([&](Connection& c) {
        std::map<std::string, std::string> sorted;
        rows::each_setting_text(c, [&](std::string_view name, std::string_view stored) {
          std::string value;
          append_stored(value, stored);
          sorted[std::string(name)] = std::move(value);
        });
        out.push_back('{');
        bool first = true;
        for (auto& [name, value] : sorted) {
          if (!first) out.push_back(',');
          first = false;
          out += dump(json(name));
          out.push_back(':');
          out += value;
        }
        out.push_back('}');
      });
      continue;
    }
    out.push_back('[');
    size_t start = out.size();
    bool agents = key == "agents";
    app.store->locked([&](Connection& c) {
      rows::each_doc_text(c, key, [&](std::string_view stored) {
        if (out.size() > start) out.push_back(',');
        append_stored(out, stored);
        if (agents) {
          json doc = parse_json(stored);
          if (auto id = opt_text(doc, "id")) agent_ids.push_back(*id);
        }
      });
    });
    out.push_back(']');
  }
  out.push_back('}');

  // Live runs are asked for after the store reads, never under its mutex.
  json running = json::array();
  for (const auto& id : agent_ids)
    if (app.supervisor && app.supervisor->is_agent_running(id)) running.push_back(id);
  out.insert(running_at, dump(running));
  size_hint = out.size() + out.size() / 16;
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
