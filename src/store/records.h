#pragma once
// Names, statuses and the documents the native side creates whole. Documents
// stay JSON values; readers here take a missing or wrong-typed field as absent.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/collections.h"
#include "support/json.h"

namespace zarn {

// Collections, by name (kWorkspaceCollections holds them in get_state order).
inline constexpr std::string_view kCompanies = "companies";
inline constexpr std::string_view kProjects = "projects";
inline constexpr std::string_view kEvents = "events";
inline constexpr std::string_view kCommitments = "commitments";
inline constexpr std::string_view kProposals = "proposals";
inline constexpr std::string_view kMessages = "messages";
inline constexpr std::string_view kAgents = "agents";
inline constexpr std::string_view kAiAccounts = "ai_accounts";
inline constexpr std::string_view kSources = "sources";
inline constexpr std::string_view kRoadmaps = "roadmaps";
inline constexpr std::string_view kProgramDocs = "program_docs";
inline constexpr std::string_view kPeople = "people";
inline constexpr std::string_view kRisks = "risks";
inline constexpr std::string_view kProgramUpdates = "program_updates";
inline constexpr std::string_view kPublications = "publications";
inline constexpr std::string_view kPlaybooks = "playbooks";
inline constexpr std::string_view kAttention = "attention";
inline constexpr std::string_view kNotes = "notes";
inline constexpr std::string_view kRuns = "runs";

// Settings keys.
namespace setting_key {
inline constexpr std::string_view profile = "profile";
inline constexpr std::string_view rules = "rules";
inline constexpr std::string_view runner = "runner";
inline constexpr std::string_view mirror_rules = "mirror_rules";
inline constexpr std::string_view mirror_decisions = "mirror_decisions";
// Under each decision key, "{co}|{externalId}" of the meeting the answer was
// given for: a key another meeting's id happens to share never takes it over.
inline constexpr std::string_view mirror_decision_events = "mirror_decision_events";
inline constexpr std::string_view calendar_cleanup = "calendar_cleanup";
inline constexpr std::string_view brief = "brief";
inline constexpr std::string_view notified = "notified";
inline constexpr std::string_view ui_nav = "ui_nav";
inline constexpr std::string_view appearance = "appearance";
inline constexpr std::string_view security = "security";
inline constexpr std::string_view theme = "theme";
inline constexpr std::string_view voice = "voice";
inline constexpr std::string_view quenby = "quenby";
inline constexpr std::string_view publishing = "publishing";
inline constexpr std::string_view publishing_account = "publishing_account";
inline constexpr std::string_view account_ever = "account_ever";
// Every key, as contract/settings.json lists them.
inline constexpr const auto& all = contract::kSettingKeys;
}  // namespace setting_key

namespace run_status {
inline constexpr std::string_view running = "running";
inline constexpr std::string_view ok = "ok";
inline constexpr std::string_view error = "error";
}  // namespace run_status

// An agent's `status` "running" means active; a live run shows as `busy`.
namespace agent_status {
inline constexpr std::string_view running = "running";
inline constexpr std::string_view idle = "idle";
inline constexpr std::string_view paused = "paused";
inline constexpr std::string_view stale = "stale";
}  // namespace agent_status

namespace account_status {
inline constexpr std::string_view pending = "pending";
inline constexpr std::string_view connected = "connected";
}  // namespace account_status

namespace proposal_status {
inline constexpr std::string_view open = "open";
inline constexpr std::string_view approved = "approved";
inline constexpr std::string_view skipped = "skipped";
inline constexpr std::string_view done = "done";  // shown like approved; no native writer
// Approved, but not carried out: what the card showed changed before; its `changed` says what.
inline constexpr std::string_view outdated = "outdated";
}  // namespace proposal_status

namespace step_kind {
inline constexpr std::string_view text = "text";
inline constexpr std::string_view tool = "tool";
inline constexpr std::string_view meta = "meta";
inline constexpr std::string_view asked = "asked";
inline constexpr std::string_view denied = "denied";
}  // namespace step_kind

namespace risk_status {
inline constexpr std::string_view open = "open";
}  // namespace risk_status

// The proposal actions whose effect the native side applies.
namespace proposal_action {
inline constexpr std::string_view mirror_ask = "mirror-ask";
inline constexpr std::string_view commitment_cover = "commitment-cover";
inline constexpr std::string_view roadmap_draft = "roadmap-draft";
inline constexpr std::string_view rules_change = "rules-change";
inline constexpr std::string_view commitments_change = "commitments-change";
inline constexpr std::string_view risks_add = "risks-add";
inline constexpr std::string_view cleanup = "cleanup";
inline constexpr std::string_view allow_tool = "allow-tool";
// The actions the app carries out on approval, as contract/proposal-actions.json
// marks them for every side.
inline constexpr const auto& carried_out_by_app = contract::kActionsCarriedOutByApp;
}  // namespace proposal_action

// The commitment fields a "commitments-change" patch may set, in order
// (contract/commitment-fields.json).
inline constexpr const auto& kAllowedCommitmentFields = contract::kCommitmentFields;

inline constexpr std::string_view kClaudeProvider = "claude";
inline constexpr std::string_view kCodexProvider = "codex";

// --- Readers ---------------------------------------------------------------

// A field copied as it is (any JSON value), or null when absent.
json field_or_null(const json& object, std::string_view key);

// Decided once its `status` is "approved", "skipped" or "done"; absent, "open"
// or anything else still waits for the user.
bool proposal_is_decided(const json& proposal);
// The agent's `config` when it is an object, else the empty configuration.
json agent_config(const json& agent);
// The reason a run request hands its run: the request's `reason` when it is
// text, else "requested". A request an agent wrote (the tool server sets its
// `requester`) never speaks as the user: "requested by the Notes agent: “…”",
// named from `agents`, its words quoted and bounded.
std::string request_reason(const json& request, const std::vector<json>& agents = {});
// The reason of a run an approved card starts: the user approved, and the filing
// agent's words are quoted as that agent's, first line only.
std::string approved_reason(const json& proposal, const std::vector<json>& agents);
// How long a requesting agent's words may be in a run's reason.
inline constexpr std::size_t kRequestWordsMax = 200;
// How long any run reason may be.
inline constexpr std::size_t kReasonMax = 1000;
// A stored setting as an object: absent, null or another shape count as {}.
json setting_object(const std::optional<json>& stored);

// --- Builders --------------------------------------------------------------

// Run requests carry exactly id, one target and the reason.
json agent_run_request(std::string_view agent_id, std::string_view reason);
json service_run_request(std::string_view service, std::string_view reason);

// A new AI account, "pending"; email is text or null.
json ai_account_doc(std::string_view provider, std::string_view label, const json& email);

// A risk filed by an approved proposal (no `sort`: it orders as 0).
json proposed_risk_doc(const json& payload, const json& risk, std::string_view id,
                       std::string_view created_at);

// The proposal a run files when a tool needs the user's consent.
json allow_tool_proposal(const json& agent, std::string_view tool, std::string_view ask_message);

// Chat lines: the user's (text already trimmed) and the chief of staff's reply.
json user_message_doc(std::string_view text);
json quenby_reply_doc(std::string_view text, const json& steps);

// The chief-of-staff typing indicator, always written whole.
json quenby_state_idle();
json quenby_state_typing();
json quenby_state_typing(const json& steps);

// The calendar clean-up the user asked for at `at`.
json calendar_cleanup_on(std::string_view at);

}  // namespace zarn
