// The steps between the numbered shapes of the stored data.
//
// Shapes readers still meet and no step changes, and why:
// - a calendar card filed before cards carried their effect: the effect is the
//   tool server's plan over the workspace as it stood then, which no step can
//   compute again; such a card is only skipped, as before;
// - an engine block known by a "zdx:" tag in its description: a description is
//   anyone's text, so it is never read as the engine's record;
// - a keyed record whose id holds the key's hash alone: other records name it
//   by that id, so it keeps it.
#include "store/schema_migrations.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "store/records.h"
#include "support/text.h"

namespace zarn {

namespace {

constexpr const char* kReadVersion = "SELECT value FROM meta WHERE key = 'schema_version'";
constexpr const char* kWriteVersion =
    "INSERT INTO meta (key, value) VALUES ('schema_version', ?1) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// The owner an answer gets when no single meeting held its key.
constexpr const char* kNoMeeting = "|";

std::optional<int> read_version(Connection& c) {
  auto q = c.prepare(kReadVersion);
  if (!q.step()) return std::nullopt;
  std::string_view text = q.column_text(0);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

void write_version(Connection& c, int version) {
  auto q = c.prepare(kWriteVersion);
  q.bind_text(1, std::to_string(version));
  q.step();
}

// FNV-1a over the text's UTF-16 code units, in base 36: the tool server's and
// the page's mirror key, so both find the answers a step stored.
std::string mirror_key(const std::string& text) {
  std::uint32_t h = 0x811c9dc5u;
  auto mix = [&](std::uint32_t unit) {
    h ^= unit;
    h *= 0x01000193u;
  };
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int n = sequence_length(text, i, &cp);
    if (n < 0) {
      mix(0xFFFD);
      i += static_cast<size_t>(-n);
      continue;
    }
    i += static_cast<size_t>(n);
    if (cp < 0x10000) {
      mix(cp);
    } else {
      cp -= 0x10000;
      mix(0xD800 + (cp >> 10));
      mix(0xDC00 + (cp & 0x3FF));
    }
  }
  if (h == 0) return "0";
  std::string out;
  for (; h != 0; h /= 36) out.insert(out.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36]);
  return out;
}

// A copy the engine wrote of another meeting: a tag other than a focus block's.
bool is_copy(const json& event) {
  auto tag = opt_text(event, "tag");
  if (!tag || tag->empty()) return false;
  if (tag->rfind("zdx:focus:", 0) != 0) return true;
  std::string_view id = std::string_view(*tag).substr(10);
  return id.empty() || id.find(':') != std::string_view::npos;
}

// "{co}|{externalId}" of a meeting that takes part in mirroring, else nullopt.
std::optional<std::string> meeting_of(const json& event) {
  if (!event.is_object() || is_copy(event)) return std::nullopt;
  auto kind = opt_text(event, "kind");
  if (kind && (*kind == "busy" || *kind == "hub")) return std::nullopt;
  auto co = opt_text(event, "co");
  auto external = opt_text(event, "externalId");
  if (!co || co->empty() || !external || external->empty()) return std::nullopt;
  return *co + "|" + *external;
}

// 1 -> 2: each answer stored without its meeting gets the one meeting that
// holds its key, as the tool server settles it at a calendar report.
void name_mirror_answer_meetings(Connection& c) {
  auto decisions = rows::get_setting(c, setting_key::mirror_decisions);
  if (!decisions) return;
  json owners = rows::get_setting(c, setting_key::mirror_decision_events).value_or(json::object());
  // A row no reader can parse holds no meeting; it must not keep the step from running.
  std::vector<json> events;
  rows::each_doc_text(c, kEvents, [&](std::string_view text) {
    json event = parse_json_or_discarded(text);
    if (!event.is_discarded()) events.push_back(std::move(event));
  });
  if (auto claimed = claimed_mirror_answers(*decisions, owners, events))
    rows::put_setting(c, setting_key::mirror_decision_events, *claimed);
}

struct Step {
  int to;
  void (*run)(Connection&);
};

constexpr Step kSteps[] = {
    {2, name_mirror_answer_meetings},
};
static_assert(kSteps[std::size(kSteps) - 1].to == kSchemaVersion);

}  // namespace

std::optional<json> claimed_mirror_answers(const json& decisions, const json& owners,
                                           const std::vector<json>& events) {
  if (!decisions.is_object()) return std::nullopt;
  json out = owners.is_object() ? owners : json::object();
  std::map<std::string, std::set<std::string>> holders;
  for (auto it = decisions.begin(); it != decisions.end(); ++it)
    if (!out.contains(it.key())) holders[it.key()];
  if (holders.empty()) return std::nullopt;
  for (const auto& event : events) {
    auto meeting = meeting_of(event);
    if (!meeting) continue;
    auto found = holders.find(mirror_key(*meeting));
    if (found != holders.end()) found->second.insert(*meeting);
  }
  for (auto& [key, list] : holders) out[key] = list.size() == 1 ? *list.begin() : kNoMeeting;
  return out;
}

std::optional<int> stored_schema_version(WorkspaceStore& store) {
  return store.locked([](Connection& c) { return read_version(c); });
}

SchemaOutcome migrate_schema(WorkspaceStore& store) {
  return store.transaction([](Connection& c) {
    SchemaOutcome outcome;
    outcome.found = read_version(c).value_or(0);
    outcome.version = outcome.found;
    if (outcome.newer()) return outcome;
    for (const Step& step : kSteps) {
      if (step.to <= outcome.version) continue;
      step.run(c);
      outcome.version = step.to;
    }
    if (outcome.version != outcome.found) write_version(c, outcome.version);
    return outcome;
  });
}

std::string newer_schema_notice(const SchemaOutcome& outcome) {
  return "The workspace was last changed by a newer Zarn (its data is of version " +
         std::to_string(outcome.found) + ", this Zarn knows up to " +
         std::to_string(kSchemaVersion) +
         "), so this Zarn opened it without changing how its data is stored.";
}

}  // namespace zarn
