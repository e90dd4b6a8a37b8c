// The decide_proposal command: applying or dropping what an agent proposed.
#include "commands/decide_proposal.h"

#include <set>
#include <string>

#include "lib/roadmap_repair.h"
#include "store/records.h"
#include "support/failure_note.h"
#include "support/ids.h"
#include "support/text.h"
#include "support/time_text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

const json kNoValue = nullptr;

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Answer {
  json proposal;
  bool decided_before = false;
};

// Reads the proposal and records the answer in one guarded write. A
// proposal that was decided already is answered as stored, with nothing
// written, so its effects never apply twice.
Answer record_answer(WorkspaceStore& store, const std::string& id, bool approve) {
  Answer answer;
  update_doc(store, kProposals, id, [&](std::optional<json> stored) -> std::optional<json> {
    if (!stored) throw UserError("that proposal is gone");
    if (proposal_is_decided(*stored)) {
      answer.decided_before = true;
      answer.proposal = std::move(*stored);
      return std::nullopt;
    }
    json merged = std::move(*stored);
    if (merged.is_object()) {
      merged["status"] = approve ? proposal_status::approved : proposal_status::skipped;
      merged["decidedAt"] = local_now_text();
    }
    answer.proposal = merged;
    return merged;
  });
  return answer;
}

// Which meeting the answer under `key` was given for, so it applies to that
// meeting alone. A card that names no meeting leaves an answer for the key
// as before, for whichever meeting holds it.
void record_decision_event(WorkspaceStore& store, const std::string& key,
                           const std::optional<std::string>& event_id) {
  std::optional<json> event = event_id ? get_doc(store, kEvents, *event_id) : std::nullopt;
  auto co = event ? opt_text(*event, "co") : std::nullopt;
  auto external = event ? opt_text(*event, "externalId") : std::nullopt;
  update_setting(store, setting_key::mirror_decision_events,
                 [&](std::optional<json> stored) -> std::optional<json> {
                   json owners = setting_object(stored);
                   if (co && external)
                     owners[key] = *co + "|" + *external;
                   else if (owners.contains(key))
                     owners.erase(key);
                   else
                     return std::nullopt;
                   return owners;
                 });
}

void mirror_ask(WorkspaceStore& store, const json& payload, bool approve) {
  auto key = opt_text(payload, "decisionKey");
  if (!key) return;
  update_setting(store, setting_key::mirror_decisions, [&](std::optional<json> stored) {
    json decisions = setting_object(stored);
    decisions[*key] = approve ? "keep" : "skip";
    return std::optional<json>(std::move(decisions));
  });
  record_decision_event(store, *key, opt_text(payload, "eventId"));
  put_doc_row(store, kRequests, service_run_request("Calendar", "you answered keep or skip"));
}

void commitment_cover(WorkspaceStore& store, const json& payload, bool approve) {
  auto commitment = opt_text(payload, "commitmentId");
  if (!commitment) return;
  json patch = {{"coverAsked", local_now_text()}};
  if (approve) {
    patch["coveredBy"] = {{"eventId", field_or_null(payload, "eventId")},
                          {"title", field_or_null(payload, "title")},
                          {"start", field_or_null(payload, "start")}};
  } else {
    patch["coveredBy"] = nullptr;
  }
  try {
    patch_doc_merge(store, kCommitments, *commitment, patch);
  } catch (const std::exception&) {
    // A commitment that is gone needs no cover.
  }
  if (approve) return;
  try {
    put_doc_row(store, kRequests,
                service_run_request("Plan", "a meeting does not cover it after all"));
  } catch (const std::exception&) {
    note_failure("ask the Plan agent to plan again");
  }
}

void roadmap_draft(WorkspaceStore& store, const json& payload, bool approve) {
  auto roadmap = opt_text(payload, "roadmapId");
  if (!roadmap) return;
  update_doc(store, kRoadmaps, *roadmap, [&](std::optional<json> stored) -> std::optional<json> {
    if (!stored || !stored->is_object()) return std::nullopt;
    apply_roadmap_draft(*stored, approve, local_now_text());
    return stored;
  });
}

// A company's card ("co" in its payload) changes that company's rules only:
// its rules replace the company's stored ones and every other rule stays as it
// is now. Cards filed earlier carry every company's rules; only the card's own
// company's are taken from them. A card without a company carries the whole list.
void rules_change(WorkspaceStore& store, const json& payload) {
  const json* next = opt_array(payload, "next");
  if (next == nullptr) return;
  auto co = opt_text(payload, "co");
  if (!co) {
    put_setting(store, setting_key::mirror_rules, *next);
    return;
  }
  update_setting(store, setting_key::mirror_rules, [&](std::optional<json> stored) {
    json rules = json::array();
    std::set<std::string> ids;
    if (stored && stored->is_array()) {
      for (const auto& rule : *stored) {
        if (opt_text(rule, "co") == co) continue;
        if (auto id = opt_text(rule, "id")) ids.insert(*id);
        rules.push_back(rule);
      }
    }
    for (json rule : *next) {
      if (opt_text(rule, "co") != co) continue;
      // Setup removes rules by id, so an id another rule holds is made anew.
      auto id = opt_text(rule, "id");
      if (!id || ids.count(*id) > 0) rule["id"] = short_id("mr");
      ids.insert(rule["id"].get<std::string>());
      rules.push_back(std::move(rule));
    }
    return std::optional<json>(std::move(rules));
  });
}

// Completing stamps today's date and its label ("Mar 3"), as the commitments
// screen does; any done fields of the card never pass the filter.
void stamp_completion(json& patch, std::string_view now) {
  if (opt_text(patch, "status") != "completed") return;
  auto label = date_label(now);
  if (!label) return;
  patch["done"] = *label;
  patch["doneDate"] = std::string(now.substr(0, 10));
}

// A commitments card holds for the commitments as it showed them: each patch keeps their
// `basis` (status, kind, text) and the `label` the tool server quoted. One line per commitment
// that changed since; empty when every one still stands as shown (or the card predates bases).
std::vector<std::string> changed_commitments(WorkspaceStore& store, const json& payload) {
  std::vector<std::string> lines;
  const json* patches = opt_array(payload, "patches");
  if (patches == nullptr) return lines;
  auto field = [](const json& doc, const char* key, std::string_view fallback) {
    auto value = opt_text(doc, key);
    return value && !value->empty() ? *value : std::string(fallback);
  };
  for (const auto& entry : *patches) {
    auto id = opt_text(entry, "id");
    const json* basis = opt_object(entry, "basis");
    if (!id || basis == nullptr) continue;
    std::optional<json> now = get_doc(store, kCommitments, *id);
    bool same = now && field(*now, "status", "candidate") == field(*basis, "status", "candidate") &&
                field(*now, "kind", "Commitment") == field(*basis, "kind", "Commitment") &&
                field(*now, "text", "") == field(*basis, "text", "");
    if (!same)
      lines.push_back(field(entry, "label", "A commitment") + " changed after the card was filed.");
  }
  return lines;
}

void commitments_change(WorkspaceStore& store, const json& payload) {
  const json* patches = opt_array(payload, "patches");
  if (patches == nullptr) return;
  std::string now = local_now_text();
  for (const auto& entry : *patches) {
    auto id = opt_text(entry, "id");
    const json* patch = opt_object(entry, "patch");
    if (!id || patch == nullptr) continue;
    json allowed = filter_commitment_patch(*patch);
    stamp_completion(allowed, now);
    try {
      patch_doc_merge(store, kCommitments, *id, allowed);
    } catch (const std::exception&) {
      note_failure("apply a change to a commitment");
    }
  }
}

void allow_tool(WorkspaceStore& store, const json& proposal) {
  auto agent_id = opt_text(proposal, "agentId");
  auto tool = opt_text(proposal, "tool");
  if (!agent_id || !tool) return;
  // Changed on the stored copy, so every other key of `config` stays.
  update_doc(store, kAgents, *agent_id, [&](std::optional<json> stored) -> std::optional<json> {
    if (!stored || !stored->is_object()) return std::nullopt;
    json config = agent_config(*stored);
    const json* listed = opt_array(config, "allowTools");
    json tools = listed != nullptr ? *listed : json::array();
    if (!json_array_has_string(tools, *tool)) tools.push_back(*tool);
    config["allowTools"] = std::move(tools);
    (*stored)["config"] = std::move(config);
    return stored;
  });
}

void run_requests(WorkspaceStore& store, const json& proposal) {
  if (auto agent = opt_text(proposal, "runAgent")) {
    if (get_doc(store, kAgents, *agent)) {
      std::vector<json> filer;
      if (auto by = opt_text(proposal, "agentId"))
        if (auto doc = get_doc(store, kAgents, *by)) filer.push_back(std::move(*doc));
      put_doc_row(store, kRequests, agent_run_request(*agent, approved_reason(proposal, filer)));
    }
  }
  if (auto service = opt_text(proposal, "runService"))
    put_doc_row(store, kRequests, service_run_request(*service, "you approved a proposal"));
}

}  // namespace

void apply_roadmap_draft(json& roadmap, bool approve, std::string_view now) {
  if (!roadmap.is_object()) return;
  if (const json* stored_draft = opt_object(roadmap, "draft"); approve && stored_draft) {
    json draft = *stored_draft;
    std::int64_t version = 1;
    if (auto it = draft.find("version"); it != draft.end())
      if (auto whole = whole_i64(*it)) version = *whole;

    json tasks = json::array();
    if (const json* kept = opt_array(roadmap, "tasks"))
      for (const auto& task : *kept)
        if (opt_text(task, "status").value_or("proposed") != "proposed") tasks.push_back(task);
    if (const json* drafted = opt_array(draft, "tasks")) {
      for (json task : *drafted) {
        if (!task.is_object()) continue;  // no writer drafts anything else
        auto id = opt_text(task, "id");
        if (!id || id->empty() || has_task_id(tasks, *id)) task["id"] = next_task_id(tasks);
        tasks.push_back(std::move(task));
      }
    }

    json history = json::array();
    history.push_back(
        {{"version", version}, {"approvedAt", now}, {"summary", field_or_null(draft, "summary")}});
    if (const json* earlier = opt_array(roadmap, "history"))
      for (const auto& entry : *earlier) history.push_back(entry);

    roadmap["outcome"] = field_or_null(draft, "outcome");
    roadmap["dimensions"] = field_or_null(draft, "dimensions");
    roadmap["tasks"] = std::move(tasks);
    roadmap["version"] = version;
    roadmap["history"] = std::move(history);
  }
  roadmap["draft"] = nullptr;
}

std::vector<json> risks_from_proposal(const json& proposal, std::string_view created_at) {
  std::vector<json> out;
  const json* payload = opt_object(proposal, "payload");
  const json* risks = payload != nullptr ? opt_array(*payload, "risks") : nullptr;
  if (risks == nullptr) return out;
  std::string compact;
  for (char c : created_at)
    if (is_ascii_alnum(c)) compact.push_back(c);
  for (const auto& risk : *risks) {
    auto title = opt_text(risk, "title");
    if (!title || is_blank(*title)) continue;
    std::string id = "rk-" + compact + "-" + std::to_string(out.size());
    out.push_back(proposed_risk_doc(*payload, risk, id, created_at));
  }
  return out;
}

json filter_commitment_patch(const json& patch) {
  json out = json::object();
  if (!patch.is_object()) return out;
  for (auto key : kAllowedCommitmentFields)
    if (auto it = patch.find(key); it != patch.end()) out[std::string(key)] = *it;
  return out;
}

namespace commands {

CommandValue decide_proposal(AppState& app, const CommandArgs& args) {
  WorkspaceStore& store = *app.store;
  bool approve = args.boolean("approve");
  Answer answer = record_answer(store, args.text("id"), approve);
  if (answer.decided_before) return answer.proposal;

  // No transaction spans the steps: a failure below keeps what was written
  // and sends no event; the page sees it at its next reload.
  const json& proposal = answer.proposal;
  const json* payload_object = opt_object(proposal, "payload");
  const json& payload = payload_object != nullptr ? *payload_object : kNoValue;
  std::string action = opt_text(proposal, "action").value_or("");

  if (approve && action == proposal_action::commitments_change) {
    std::vector<std::string> changed = changed_commitments(store, payload);
    if (!changed.empty()) {
      // Not carried out, nor its runs started: the queue shows what changed. The answer is the
      // card as it now stands.
      json outdated =
          patch_doc_merge(store, kProposals, opt_text(proposal, "id").value_or(""),
                          {{"status", proposal_status::outdated}, {"changed", changed}});
      emit_changed(app.events());
      return outdated;
    }
  }

  if (action == proposal_action::mirror_ask) {
    mirror_ask(store, payload, approve);
  } else if (action == proposal_action::commitment_cover) {
    commitment_cover(store, payload, approve);
  } else if (action == proposal_action::roadmap_draft) {
    roadmap_draft(store, payload, approve);
  } else if (approve) {
    if (action == proposal_action::rules_change) {
      rules_change(store, payload);
    } else if (action == proposal_action::commitments_change) {
      commitments_change(store, payload);
    } else if (action == proposal_action::risks_add) {
      for (const auto& risk : risks_from_proposal(proposal, local_now_text()))
        put_doc_row(store, kRisks, risk);
    } else if (action == proposal_action::cleanup) {
      put_setting(store, setting_key::calendar_cleanup, calendar_cleanup_on(local_now_text()));
    } else if (action == proposal_action::allow_tool) {
      allow_tool(store, proposal);
    }
  }
  if (approve) run_requests(store, proposal);

  emit_changed(app.events());
  return answer.proposal;
}

}  // namespace commands

}  // namespace zarn
