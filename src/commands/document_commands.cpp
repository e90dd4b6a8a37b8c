// The workspace document commands: get_state, put_doc, patch_doc, delete_doc and settings.
#include "commands/document_commands.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "store/canonical_json.h"
#include "store/change_counts.h"
#include "store/checked_texts.h"
#include "store/collections.h"
#include "store/records.h"
#include "support/user_error.h"

namespace zarn::commands {

namespace {

// glibc maps every block past its mmap threshold afresh, and that threshold grows no further
// than 32 MB: an answer past it had each of its pages faulted in again on every call. From the
// heap, the pages of the answer freed serve the next one.
void keep_answer_pages() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr int kLargest = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLargest);
    mallopt(M_TRIM_THRESHOLD, kLargest);
  });
}

}  // namespace

void visit_state(AppState& app, StateVisitor& visit, const StatePart* part) {
  keep_answer_pages();
  // The memo lives on the thread that answers (the main thread).
  thread_local CheckedTexts checked;
  std::vector<std::string_view> keys(kWorkspaceCollections.begin(), kWorkspaceCollections.end());
  keys.push_back("running");
  keys.push_back("settings");
  std::sort(keys.begin(), keys.end());

  json running = json::array();
  std::string rewritten;
  auto answer_text = [&](std::string_view stored) -> std::string_view {
    if (checked.canonical(stored)) return stored;
    rewritten = dump(parse_json(stored));
    return rewritten;
  };
  for (auto key : keys) {
    if (key == "running") {
      visit.running(running);
      continue;
    }
    if (key == "settings") {
      app.store->locked([&](Connection& c) {
        std::map<std::string, std::string> sorted;
        rows::each_setting_text(c, [&](std::string_view name, std::string_view stored) {
          sorted[std::string(name)] = std::string(answer_text(stored));
        });
        visit.settings(sorted);
      });
      continue;
    }
    visit.collection(key);
    bool agents = key == "agents";
    if (!agents && part != nullptr && part->left_out.count(key) != 0) continue;
    if (!agents && !visit.wants(key)) continue;
    if (part != nullptr && key == kEvents && !part->events_from.empty()) {
      // Some of the events: checked one by one, and no mark kept for the collection.
      app.store->locked([&](Connection& c) {
        rows::each_doc_text_starting_within(
            c, key, part->events_from, part->events_to,
            [&](std::string_view stored) { visit.doc(answer_text(stored)); });
      });
      continue;
    }
    std::vector<std::string> agent_ids;
    app.store->locked([&](Connection& c) {
      // A collection whose mark stayed since all its texts were found canonical
      // still holds those texts (and ids); the mark and the rows come from one
      // snapshot.
      ReadSnapshot snapshot(c);
      CollectionMark mark = collection_mark(c, key);
      auto& all_checked = c.checked_collections();
      auto held = all_checked.find(key);
      if (held != all_checked.end() && held->second.mark == mark) {
        rows::each_doc_text(c, key, [&](std::string_view stored) { visit.doc(stored); });
        if (agents) agent_ids = held->second.ids;
        return;
      }
      bool all_canonical = true;
      std::optional<std::string> id;
      rows::each_doc_text(c, key, [&](std::string_view stored) {
        if (!agents) {
          std::string_view text = answer_text(stored);
          all_canonical = all_canonical && text.data() == stored.data();
          return visit.doc(text);
        }
        // The agents' ids come from the same scan, so canonical texts are read once.
        if (is_canonical_json(stored, id)) {
          visit.doc(stored);
        } else {
          all_canonical = false;
          json doc = parse_json(stored);
          rewritten = dump(doc);
          visit.doc(rewritten);
          id = opt_text(doc, "id");
        }
        if (id) agent_ids.push_back(*id);
      });
      if (all_canonical) {
        all_checked[std::string(key)] = CheckedCollection{mark, agent_ids};
      } else if (held != all_checked.end()) {
        all_checked.erase(held);
      }
    });
    // Live runs are asked for once the agents are read, never under the store's
    // mutex; "agents" is the first key, so the answer is written in one pass.
    for (const auto& agent_id : agent_ids)
      if (app.supervisor && app.supervisor->is_agent_running(agent_id)) running.push_back(agent_id);
  }
}

namespace {

// Keeps nothing but the answer's size.
class SizingVisitor : public StateVisitor {
 public:
  void collection(std::string_view name) override { size_ += name.size() + 8; }
  void doc(std::string_view text) override { size_ += text.size() + 1; }
  void running(const json&) override { size_ += 256; }
  void settings(const std::map<std::string, std::string>& values) override {
    for (const auto& [name, value] : values) size_ += 2 * name.size() + value.size() + 8;
  }
  size_t size() const { return size_; }

 private:
  size_t size_ = 0;
};

// The room the next answer is given at once, from the last answer or the read-ahead:
// grown by doubling, a first answer of megabytes faults in twice its pages.
std::atomic<size_t> answer_size_hint{0};

}  // namespace

void read_state_ahead(AppState& app) {
  SizingVisitor sizing;
  try {
    visit_state(app, sizing);
    answer_size_hint.store(sizing.size() + sizing.size() / 16);
  } catch (...) {
    // Only a warm-up: the page's own load meets the same failure and answers it.
  }
}

namespace {

// Writes the answer straight from the stored texts, keys in sorted order.
class StateWriter : public StateVisitor {
 public:
  explicit StateWriter(size_t size_hint) { out_.reserve(size_hint); }
  void collection(std::string_view name) override {
    close_list();
    key(name);
    out_.push_back('[');
    in_list_ = true;
    first_doc_ = true;
  }
  void doc(std::string_view text) override {
    if (!first_doc_) out_.push_back(',');
    first_doc_ = false;
    out_.append(text);
  }
  void running(const json& ids) override {
    close_list();
    key("running");
    out_ += dump(ids);
  }
  void settings(const std::map<std::string, std::string>& values) override {
    close_list();
    key("settings");
    out_.push_back('{');
    bool first = true;
    for (const auto& [name, value] : values) {
      if (!first) out_.push_back(',');
      first = false;
      out_ += dump(json(name));
      out_.push_back(':');
      out_ += value;
    }
    out_.push_back('}');
  }
  std::string finish() && {
    close_list();
    out_.push_back('}');
    return std::move(out_);
  }

 private:
  void key(std::string_view name) {
    out_.push_back(out_.empty() ? '{' : ',');
    out_.push_back('"');
    out_.append(name);  // fixed names, nothing to escape
    out_ += "\":";
  }
  void close_list() {
    if (in_list_) out_.push_back(']');
    in_list_ = false;
  }
  std::string out_;
  bool in_list_ = false, first_doc_ = true;
};

}  // namespace

CommandValue get_state(AppState& app, const CommandArgs&) {
  StateWriter writer(answer_size_hint.load());
  visit_state(app, writer);
  std::string out = std::move(writer).finish();
  answer_size_hint.store(out.size() + out.size() / 16);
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
