// How the page's workspace loads travel: each answer names only what changed since the last.
//
// The answer is numbered (its generation) and is a diff against the answer the
// page says it holds; a page holding any other one gets everything. Per part:
// 1 when it is as in that answer, the whole list with no base, else
// {"i": places, "d": documents}, where each place is the index of a document
// the base already had or -(k+1) for the k-th document of d, so the page keeps
// its unchanged objects and parses only what is new.
//
// Reading costs what was written, not what is stored. The write counts the
// triggers keep (store/change_counts) are read first, in their own step: a
// collection whose count did not move is taken from the last answer without
// being read, and one that moved by a few writes (kMostPlaced) is the last
// answer with only those documents read again and put in their places by a
// binary search over the kept ones (place_written). Anything that does not fit
// - many writes, a document the base cannot place, a kept document that moved
// meanwhile - falls back to reading the collection whole, so a shortcut can
// cost time but never give a wrong answer.
//
// Invariants: the counts kept with the last answer were read before its
// workspace, so a write that lands while reading shows as a change next time,
// never as none; the last answer changes only once a reply is built, so a
// failed load leaves the page's base valid; documents are kept as their
// canonical stored text, so comparing texts is comparing documents.
#include "shell/state_replies.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "commands/document_commands.h"
#include "store/canonical_json.h"
#include "store/records.h"
#include "support/failure_sentence.h"

namespace zarn::shell {

namespace {

class SnapshotReader : public commands::StateVisitor {
 public:
  SnapshotReader(StateReplies::Snapshot& into, const std::set<std::string>& held)
      : into_(into), held_(held) {}
  void collection(std::string_view name) override {
    into_.collections.push_back({std::string(name), {}});
  }
  bool wants(std::string_view name) override {
    if (held_.count(std::string(name)) == 0) return true;
    into_.unchanged.insert(std::string(name));
    return false;
  }
  void doc(std::string_view text) override { into_.collections.back().second.emplace_back(text); }
  void running(const json& ids) override { into_.running = dump(ids); }
  void settings(const std::map<std::string, std::string>& values) override {
    into_.settings = values;
  }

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

// More documents written than this since the last answer, and the collection is read whole.
constexpr size_t kMostPlaced = 64;

constexpr const char* kWrittenDoc =
    "SELECT json, sort, updated_at FROM docs WHERE collection = ?1 AND id = ?2";
constexpr const char* kDocPlace =
    "SELECT sort, updated_at FROM docs WHERE collection = ?1 AND id = ?2";

// A document's place in its collection's order: sort, then updated_at, then id.
struct Place {
  double sort;
  std::string updated_at;
  std::string id;
  auto operator<=>(const Place&) const = default;
};

// The place from a row's sort and updated_at columns; none for a type the order
// would not compare as a number and a text.
std::optional<Place> place_of(StatementUse& q, int first, std::string id) {
  int sort_type = sqlite3_column_type(q.raw(), first);
  if ((sort_type != SQLITE_FLOAT && sort_type != SQLITE_INTEGER) ||
      sqlite3_column_type(q.raw(), first + 1) != SQLITE_TEXT)
    return std::nullopt;
  return Place{sqlite3_column_double(q.raw(), first), std::string(q.column_text(first + 1)),
               std::move(id)};
}

// The ids of the base's documents, from their texts (canonical, as answered).
std::optional<std::vector<std::string>> ids_of(const std::vector<std::string>& docs) {
  std::vector<std::string> ids;
  ids.reserve(docs.size());
  std::optional<std::string> id;
  for (const auto& text : docs) {
    if (!is_canonical_json(text, id) || !id) return std::nullopt;
    ids.push_back(std::move(*id));
  }
  return ids;
}

// The collection as the base holds it with the `written` documents read again
// and put in their places; none when the rows do not fit the base (it is then
// read whole). `ids` are the base's; `next_ids` gets those of the result.
std::optional<StateReplies::Snapshot::Placed> place_written(Connection& c, const std::string& name,
                                                            const std::vector<std::string>& base,
                                                            const std::vector<std::string>& ids,
                                                            const std::vector<std::string>& written,
                                                            std::vector<std::string>& next_ids) {
  std::set<std::string_view> rewritten(written.begin(), written.end());
  std::vector<size_t> kept;
  kept.reserve(base.size());
  for (size_t j = 0; j < base.size(); ++j)
    if (rewritten.count(ids[j]) == 0) kept.push_back(j);

  struct Fresh {
    Place place;
    std::string text;
    size_t at = 0;  // the number of kept documents before it
  };
  std::vector<Fresh> fresh;
  for (const auto& id : written) {
    auto q = c.prepare(kWrittenDoc);
    q.bind_text(1, name);
    q.bind_text(2, id);
    if (!q.step()) continue;  // deleted
    std::optional<Place> place = place_of(q, 1, id);
    if (!place) return std::nullopt;
    std::string_view stored = q.column_text(0);
    fresh.push_back({std::move(*place),
                     is_canonical_json(stored) ? std::string(stored) : dump(parse_json(stored)),
                     0});
  }
  // Kept documents were not written since, so their places are as stored; each
  // written one goes after the kept ones before it, found by halving.
  std::map<size_t, Place> known;
  auto kept_place = [&](size_t k) -> const Place& {
    auto it = known.find(k);
    if (it != known.end()) return it->second;
    auto q = c.prepare(kDocPlace);
    q.bind_text(1, name);
    q.bind_text(2, ids[kept[k]]);
    std::optional<Place> place = q.step() ? place_of(q, 0, ids[kept[k]]) : std::nullopt;
    if (!place) throw std::runtime_error("a kept document is not as the base holds it");
    return known.emplace(k, std::move(*place)).first->second;
  };
  try {
    for (auto& f : fresh) {
      size_t low = 0, high = kept.size();
      while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (kept_place(mid) < f.place)
          low = mid + 1;
        else
          high = mid;
      }
      f.at = low;
    }
  } catch (const std::runtime_error&) {
    return std::nullopt;  // a kept document moved meanwhile: the collection is read whole
  }
  std::sort(fresh.begin(), fresh.end(), [](const Fresh& a, const Fresh& b) {
    return std::tie(a.at, a.place) < std::tie(b.at, b.place);
  });

  StateReplies::Snapshot::Placed placed;
  next_ids.clear();
  placed.places.reserve(kept.size() + fresh.size());
  next_ids.reserve(kept.size() + fresh.size());
  size_t f = 0;
  for (size_t k = 0; k <= kept.size(); ++k) {
    for (; f < fresh.size() && fresh[f].at == k; ++f) {
      placed.fresh.push_back(std::move(fresh[f].text));
      placed.places.push_back(-static_cast<std::int64_t>(placed.fresh.size()));
      next_ids.push_back(std::move(fresh[f].place.id));
    }
    if (k == kept.size()) break;
    placed.places.push_back(static_cast<std::int64_t>(kept[k]));
    next_ids.push_back(ids[kept[k]]);
  }
  return placed;
}

void write_placed(std::string& out, const StateReplies::Snapshot::Placed& placed,
                  size_t base_size) {
  bool same = placed.fresh.empty() && placed.places.size() == base_size;
  for (size_t i = 0; same && i < placed.places.size(); ++i)
    same = placed.places[i] == std::int64_t(i);
  if (same) return out.push_back('1');
  out += "{\"i\":[";
  for (size_t i = 0; i < placed.places.size(); ++i) {
    if (i) out.push_back(',');
    out += std::to_string(placed.places[i]);
  }
  out += "],\"d\":[";
  for (size_t i = 0; i < placed.fresh.size(); ++i) {
    if (i) out.push_back(',');
    out += placed.fresh[i];
  }
  out += "]}";
}

// Room for the whole answer: every document, setting and running id with the
// punctuation between them.
size_t whole_size(const StateReplies::Snapshot& next) {
  size_t size = 256 + next.running.size();
  for (const auto& [name, docs] : next.collections) {
    size += name.size() + 8;
    for (const auto& doc : docs) size += doc.size() + 1;
  }
  for (const auto& [key, value] : next.settings) size += 2 * key.size() + value.size() + 8;
  return size;
}

}  // namespace

std::string encode_state_reply(const StateReplies::Snapshot& next,
                               const StateReplies::Snapshot* base, std::uint64_t generation,
                               std::optional<std::uint64_t> base_generation, std::uint64_t seen) {
  std::string out;
  // A whole answer is megabytes: grown by doubling it would be copied over and over.
  if (base == nullptr) out.reserve(whole_size(next));
  out += "{\"base\":" + (base ? std::to_string(*base_generation) : std::string("null")) +
         ",\"gen\":" + std::to_string(generation) + ",\"parts\":{";
  // Parts in the answer's key order: collections, "running" and "settings" sorted together.
  std::vector<std::pair<std::string_view, int>> order;
  for (size_t i = 0; i < next.collections.size(); ++i)
    order.push_back({next.collections[i].first, int(i)});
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
      if (auto placed = next.placed.find(key); base != nullptr && placed != next.placed.end()) {
        const std::vector<std::string>* before = docs_of(base, size_t(at), key);
        write_placed(out, placed->second, before ? before->size() : 0);
        continue;
      }
      write_collection(out, docs, docs_of(base, size_t(at), key));
    }
  }
  out += "}";
  if (!next.pending.empty()) {
    out += ",\"pending\":[";
    bool first_pending = true;
    for (const auto& name : next.pending) {
      if (!first_pending) out.push_back(',');
      first_pending = false;
      out += "\"" + name + "\"";  // collection names, nothing to escape
    }
    out.push_back(']');
  }
  out += ",\"seen\":" + std::to_string(seen) + "}";
  return out;
}

void StateReplies::place_written_docs(AppState& app, const ChangeCounts& counts,
                                      const std::set<std::string>& written, Snapshot& next) {
  app.store->locked([&](Connection& c) {
    ReadSnapshot reading(c);
    for (auto& [name, docs] : last_.collections) {
      if (written.count(name) == 0 || name == "agents") continue;
      auto old_count = counts_->by_collection.find(name);
      std::int64_t since = old_count == counts_->by_collection.end() ? 0 : old_count->second;
      auto new_count = counts.by_collection.find(name);
      if (new_count == counts.by_collection.end() || new_count->second < since) continue;
      std::vector<std::string> next_ids;
      try {
        std::optional<std::vector<std::string>> written_ids =
            docs_written_since(c, name, since, kMostPlaced);
        if (!written_ids) continue;  // many: read whole
        auto ids = last_.ids.find(name);
        if (ids == last_.ids.end()) {
          std::optional<std::vector<std::string>> found = ids_of(docs);
          if (!found) continue;
          ids = last_.ids.emplace(name, std::move(*found)).first;
        }
        if (auto placed = place_written(c, name, docs, ids->second, *written_ids, next_ids)) {
          next.placed.emplace(name, std::move(*placed));
          next.ids.emplace(name, std::move(next_ids));
        }
      } catch (const std::exception&) {
        // read whole instead
      }
    }
  });
}

std::string StateReplies::answer_part(AppState& app, const commands::StatePart& part,
                                      std::uint64_t seen) {
  // Read whole, without the last answer: it is no base for the next one either.
  Snapshot next;
  SnapshotReader reader(next, {});
  commands::visit_state(app, reader, &part);
  for (const auto& [name, docs] : next.collections)
    if (name != "agents" &&
        (part.left_out.count(name) != 0 || (name == kEvents && !part.events_from.empty())))
      next.pending.insert(name);
  return encode_state_reply(next, nullptr, kPartGeneration, std::nullopt, seen);
}

void StateReplies::read_ahead(AppState& app) {
  std::lock_guard lock(mutex_);
  if (counts_) return;  // a load came first
  ChangeCounts counts = app.store->locked([](Connection& c) { return read_change_counts(c); });
  Snapshot next;
  SnapshotReader reader(next, {});
  commands::visit_state(app, reader);
  last_ = std::move(next);
  counts_ = std::move(counts);
}

std::string StateReplies::answer(AppState& app, std::optional<std::uint64_t> held,
                                 std::uint64_t seen, const commands::StatePart* part) {
  // A workspace whose inbox the page never recorded is opening for the first time: its
  // first start records the whole inbox at once, so it gets the whole workspace.
  bool recorded = part != nullptr && app.store->locked([](Connection& c) {
    return rows::get_setting(c, setting_key::notified).has_value();
  });
  if (recorded) return answer_part(app, *part, seen);
  std::lock_guard lock(mutex_);
  // Collections nobody wrote since the last answer (or the read-ahead) - in
  // this process or any other - are taken from it rather than read again, and
  // of those written only the documents written are read, while they are few.
  // The counts are read first, so a write that lands during the reading shows as a change next
  // time.
  ChangeCounts counts = app.store->locked([](Connection& c) { return read_change_counts(c); });
  std::set<std::string> kept;
  Snapshot next;
  if (counts_)
    if (std::optional<std::set<std::string>> written = collections_changed(*counts_, counts)) {
      for (const auto& [name, docs] : last_.collections)
        if (written->count(name) == 0) kept.insert(name);
      place_written_docs(app, counts, *written, next);
      for (const auto& [name, placed] : next.placed) kept.insert(name);
    }
  SnapshotReader reader(next, kept);
  commands::visit_state(app, reader);  // a failure keeps the last answer and its counts
  for (const auto& [name, placed] : next.placed) next.unchanged.erase(name);
  for (auto& [name, docs] : next.collections) {
    if (next.unchanged.count(name) == 0) continue;
    if (auto ids = last_.ids.find(name); ids != last_.ids.end())
      next.ids[name] = std::move(ids->second);
    for (auto& [held_name, held_docs] : last_.collections)
      if (held_name == name) docs = std::move(held_docs);
  }
  // The placed collections take their kept documents from the base once the
  // reply no longer needs it.
  auto fill_placed = [&] {
    for (auto& [name, docs] : next.collections) {
      auto placed = next.placed.find(name);
      if (placed == next.placed.end()) continue;
      std::vector<std::string>* before = nullptr;
      for (auto& [held_name, held_docs] : last_.collections)
        if (held_name == name) before = &held_docs;
      docs.reserve(placed->second.places.size());
      for (std::int64_t at : placed->second.places)
        docs.push_back(at >= 0 ? std::move((*before)[size_t(at)])
                               : std::move(placed->second.fresh[size_t(-at - 1)]));
    }
  };
  bool has_base = held && *held == generation_ && generation_ != 0;
  if (!has_base) fill_placed();
  std::string reply = encode_state_reply(next, has_base ? &last_ : nullptr, generation_ + 1,
                                         has_base ? held : std::nullopt, seen);
  if (has_base) fill_placed();
  ++generation_;
  last_ = std::move(next);
  last_.unchanged.clear();
  last_.placed.clear();
  counts_ = std::move(counts);
  return reply;
}

namespace {

bool is_day(const json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i == 4 || i == 7 ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  return true;
}

}  // namespace

std::optional<commands::StatePart> state_part_of(const json& asked) {
  if (!asked.is_object()) return std::nullopt;
  commands::StatePart part;
  if (auto later = asked.find("later"); later != asked.end() && later->is_array())
    for (const auto& name : *later)
      if (name.is_string()) part.left_out.insert(name.get<std::string>());
  auto from = asked.find("events_from"), to = asked.find("events_to");
  if (from != asked.end() && to != asked.end() && is_day(*from) && is_day(*to)) {
    part.events_from = from->get<std::string>();
    part.events_to = to->get<std::string>();
  }
  return part;
}

void answer_load(StateReplies& replies, AppState& app, std::optional<std::uint64_t> held,
                 std::uint64_t seen, ReplyToken&& reply, const commands::StatePart* part) {
  std::string text;
  try {
    text = replies.answer(app, held, seen, part);
  } catch (...) {
    return reply.fail(user_sentence("load the workspace"));
  }
  reply.ok(std::move(text));
}

}  // namespace zarn::shell
