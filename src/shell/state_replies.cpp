#include "shell/state_replies.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "commands/document_commands.h"

namespace zarn::shell {

namespace {

class SnapshotReader : public commands::StateVisitor {
 public:
  SnapshotReader(StateReplies::Snapshot& into, const std::set<std::string>& held)
      : into_(into), held_(held) {}
  void collection(std::string_view name) override { into_.collections.push_back({std::string(name), {}}); }
  bool wants(std::string_view name) override {
    if (held_.count(std::string(name)) == 0) return true;
    into_.unchanged.insert(std::string(name));
    return false;
  }
  void doc(std::string_view text) override { into_.collections.back().second.emplace_back(text); }
  void running(const json& ids) override { into_.running = dump(ids); }
  void settings(const std::map<std::string, std::string>& values) override { into_.settings = values; }

 private:
  StateReplies::Snapshot& into_;
  const std::set<std::string>& held_;
};

const std::vector<std::string>* docs_of(const StateReplies::Snapshot* base, size_t at,
                                        const std::string& name) {
  if (base == nullptr || at >= base->collections.size() || base->collections[at].first != name)
    return nullptr;
  return &base->collections[at].second;
}

// A collection's part: 1 when nothing changed; the whole list without a base;
// else {"i": [...], "d": [...]}, where i lists every document in order as the
// index of an unchanged one in the base or -(k+1) for the k-th of d.
void write_collection(std::string& out, const std::vector<std::string>& docs,
                      const std::vector<std::string>* before) {
  if (before != nullptr && *before == docs) return out.push_back('1');
  if (before == nullptr) {
    out.push_back('[');
    for (size_t i = 0; i < docs.size(); ++i) {
      if (i) out.push_back(',');
      out += docs[i];
    }
    return out.push_back(']');
  }
  std::unordered_map<std::string_view, size_t> index;  // built only when places moved
  std::string changed;
  size_t fresh = 0;
  out += "{\"i\":[";
  for (size_t i = 0; i < docs.size(); ++i) {
    if (i) out.push_back(',');
    std::optional<size_t> kept;
    if (i < before->size() && (*before)[i] == docs[i]) {
      kept = i;
    } else {
      if (index.empty())
        for (size_t j = 0; j < before->size(); ++j) index.emplace((*before)[j], j);
      if (auto it = index.find(docs[i]); it != index.end()) kept = it->second;
    }
    if (kept) {
      out += std::to_string(*kept);
    } else {
      out += std::to_string(-static_cast<long long>(++fresh));
      if (!changed.empty()) changed.push_back(',');
      changed += docs[i];
    }
  }
  out += "],\"d\":[";
  out += changed;
  out += "]}";
}

// Settings: 1 when nothing changed, else {"k": [every key in order], "d": {the
// values that changed or are new}}.
void write_settings(std::string& out, const std::map<std::string, std::string>& values,
                    const std::map<std::string, std::string>* before) {
  if (before != nullptr && *before == values) return out.push_back('1');
  std::string keys, changed;
  for (const auto& [name, value] : values) {
    std::string quoted = dump(json(name));
    if (!keys.empty()) keys.push_back(',');
    keys += quoted;
    if (before != nullptr) {
      auto it = before->find(name);
      if (it != before->end() && it->second == value) continue;
    }
    if (!changed.empty()) changed.push_back(',');
    changed += quoted;
    changed.push_back(':');
    changed += value;
  }
  out += "{\"k\":[" + keys + "],\"d\":{" + changed + "}}";
}

}  // namespace

std::string encode_state_reply(const StateReplies::Snapshot& next, const StateReplies::Snapshot* base,
                               std::uint64_t generation, std::optional<std::uint64_t> base_generation,
                               std::uint64_t seen) {
  std::string out = "{\"base\":" + (base ? std::to_string(*base_generation) : std::string("null")) +
                    ",\"gen\":" + std::to_string(generation) + ",\"parts\":{";
  // Parts in the answer's key order: collections, "running" and "settings" sorted together.
  std::vector<std::pair<std::string_view, int>> order;
  for (size_t i = 0; i < next.collections.size(); ++i) order.push_back({next.collections[i].first, int(i)});
  order.push_back({"running", -1});
  order.push_back({"settings", -2});
  std::sort(order.begin(), order.end());
  bool first = true;
  for (auto [name, at] : order) {
    if (!first) out.push_back(',');
    first = false;
    out += "\"" + std::string(name) + "\":";
    if (at == -1) {
      out += next.running;
    } else if (at == -2) {
      write_settings(out, next.settings, base ? &base->settings : nullptr);
    } else {
      const auto& [key, docs] = next.collections[size_t(at)];
      if (base != nullptr && next.unchanged.count(key) != 0) {
        out.push_back('1');
        continue;
      }
      write_collection(out, docs, docs_of(base, size_t(at), key));
    }
  }
  out += "},\"seen\":" + std::to_string(seen) + "}";
  return out;
}

std::string StateReplies::answer(AppState& app, std::optional<std::uint64_t> held, std::uint64_t seen) {
  // Collections nobody wrote since the last answer - in this process or any
  // other - are taken from it rather than read again. The counts are read
  // first, so a write that lands during the reading shows as a change next time.
  ChangeCounts counts = app.store->locked([](Connection& c) { return read_change_counts(c); });
  std::set<std::string> kept;
  if (counts_ && generation_ != 0)
    if (std::optional<std::set<std::string>> written = collections_changed(*counts_, counts))
      for (const auto& [name, docs] : last_.collections)
        if (written->count(name) == 0) kept.insert(name);
  Snapshot next;
  SnapshotReader reader(next, kept);
  commands::visit_state(app, reader);  // a failure keeps the last answer and its counts
  for (auto& [name, docs] : next.collections) {
    if (next.unchanged.count(name) == 0) continue;
    for (auto& [held_name, held_docs] : last_.collections)
      if (held_name == name) docs = std::move(held_docs);
  }
  bool has_base = held && *held == generation_ && generation_ != 0;
  std::string reply = encode_state_reply(next, has_base ? &last_ : nullptr, generation_ + 1,
                                         has_base ? held : std::nullopt, seen);
  ++generation_;
  last_ = std::move(next);
  last_.unchanged.clear();
  counts_ = std::move(counts);
  return reply;
}

}  // namespace zarn::shell
