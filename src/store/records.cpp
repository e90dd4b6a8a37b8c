// Names, statuses and the documents the native side creates whole.
#include "store/records.h"

#include "support/ids.h"
#include "support/text.h"
#include "support/time_text.h"

namespace zarn {

namespace {

// The id is the millisecond clock plus the sender letter: at ms 12345 a user line gets "m12345u"
// and a reply "m12345q", so the two do not collide; `sort` keeps the same integer.
json chat_message(char sender, std::string_view from, std::string_view text) {
  std::int64_t ms = now_ms_int();
  return {{"id", "m" + std::to_string(ms) + sender},
          {"from", from},
          {"text", text},
          {"at", local_now_text()},
          {"sort", ms}};
}

}  // namespace

// Anything that is not an object yields null; a present field is copied whatever its type.
json field_or_null(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? json(nullptr) : *it;
}

// "outdated" and "open" are not in the list, so proposals with those statuses still count as
// undecided here.
bool proposal_is_decided(const json& proposal) {
  auto status = opt_text(proposal, "status");
  return status && (*status == proposal_status::approved || *status == proposal_status::skipped ||
                    *status == proposal_status::done);
}

json agent_config(const json& agent) {
  const json* config = opt_object(agent, "config");
  return config != nullptr ? *config : json::object();
}

namespace {

// An agent as a run's reason names it: "the Notes agent", "the agent Quenby".
std::string requester_words(std::string_view id, const std::vector<json>& agents) {
  // The name starts as the id; an agent whose id matches replaces it with its text name when it
  // has one. The bounded name then picks the wording: "Notes agent" gives "the Notes agent" (the
  // suffix is matched without regard to case), while "Quenby" gives "the agent Quenby".
  std::string name(id);
  for (const auto& agent : agents)
    if (opt_text(agent, "id") == id) name = opt_text(agent, "name").value_or(name);
  name = plain_outside(name, 60);
  if (name.empty()) return "an agent";
  constexpr std::string_view kAgent = " agent";
  if (name.size() > kAgent.size() && ascii_iequal(name.substr(name.size() - kAgent.size()), kAgent))
    return "the " + name;
  return "the agent " + name;
}

}  // namespace

// The reason is bounded to kReasonMax first; in the requester form it is then quoted and cut
// further, to kRequestWordsMax.
std::string request_reason(const json& request, const std::vector<json>& agents) {
  // Even the app's own reasons carry outside names: nothing hidden reaches the run.
  std::string reason = plain_outside(opt_text(request, "reason").value_or("requested"), kReasonMax);
  // The mere presence of a `requester` key picks the requester form, whatever its type.
  if (!request.is_object() || !request.contains("requester")) return reason;
  auto requester = opt_text(request, "requester").value_or("");
  return "requested by " + requester_words(requester, agents) + ": " +
         quote_outside(reason, kRequestWordsMax);
}

std::string approved_reason(const json& proposal, const std::vector<json>& agents) {
  auto text = opt_text(proposal, "text");
  if (!text) return "you approved a proposal";
  // The approval is the user's; the words are the filer's, so they are quoted as its own,
  // and only the line the queue shows, not what it folds away.
  std::string_view first = *text;
  // Drops the leading lines that is_blank accepts. A "\r\n" break leaves an empty piece after the
  // "\r", which is dropped under the same test.
  for (size_t end; (end = first.find_first_of("\r\n")) != std::string_view::npos &&
                   is_blank(first.substr(0, end));)
    first.remove_prefix(end + 1);
  // With no line break left, substr keeps the whole remainder.
  first = first.substr(0, first.find_first_of("\r\n"));
  auto filer = opt_text(proposal, "agentId");
  // Without a filing agent, the reason names no one after "proposal".
  std::string by = filer ? " of " + requester_words(*filer, agents) : "";
  return "you approved a proposal" + by + ": " + quote_outside(first, kRequestWordsMax);
}

json setting_object(const std::optional<json>& stored) {
  return stored && stored->is_object() ? *stored : json::object();
}

json agent_run_request(std::string_view agent_id, std::string_view reason) {
  return {{"id", short_id("rq")}, {"agentId", agent_id}, {"reason", reason}};
}

json service_run_request(std::string_view service, std::string_view reason) {
  return {{"id", short_id("rq")}, {"service", service}, {"reason", reason}};
}

// The email is stored as given; nothing here checks that it is text or null.
json ai_account_doc(std::string_view provider, std::string_view label, const json& email) {
  json doc = {{"id", short_id("ai")},
              {"provider", provider},
              {"label", label},
              {"email", email},
              {"status", account_status::pending}};
  doc["createdAt"] = local_now_text();
  doc["sort"] = now_ms();  // a floating-point number
  return doc;
}

json proposed_risk_doc(const json& payload, const json& risk, std::string_view id,
                       std::string_view created_at) {
  // `roadmapId` and `co` come from the proposal payload, the rest from the risk. Impact and
  // likelihood default to "medium", mitigation to "", and other absent fields become null.
  return {{"id", id},
          {"roadmapId", field_or_null(payload, "roadmapId")},
          {"co", field_or_null(payload, "co")},
          {"title", field_or_null(risk, "title")},
          {"impact", opt_text(risk, "impact").value_or("medium")},
          {"likelihood", opt_text(risk, "likelihood").value_or("medium")},
          {"owner", field_or_null(risk, "owner")},
          {"mitigation", opt_text(risk, "mitigation").value_or("")},
          {"status", risk_status::open},
          {"source", field_or_null(risk, "source")},
          {"createdAt", created_at}};
}

json allow_tool_proposal(const json& agent, std::string_view tool, std::string_view ask_message) {
  // The fixed question follows the caller's message: "Reading mail needs consent" becomes "Reading
  // mail needs consent. It was stopped this time. Allow it for the next run?".
  json doc = {
      {"id", short_id("ask", 10)},
      {"agent", field_or_null(agent, "name")},
      {"agentId", field_or_null(agent, "id")},
      {"co", field_or_null(agent, "co")},
      {"text", std::string(ask_message) + ". It was stopped this time. Allow it for the next run?"},
      {"yes", "Allow next time"},
      {"no", "Keep blocked"},
      {"action", proposal_action::allow_tool},
      {"tool", tool},
      {"status", proposal_status::open}};
  doc["createdAt"] = local_now_text();
  doc["sort"] = now_ms();
  return doc;
}

json user_message_doc(std::string_view text) { return chat_message('u', "user", text); }

json quenby_reply_doc(std::string_view text, const json& steps) {
  json doc = chat_message('q', "quenby", text);
  // A steps value that is not an array is stored as an empty array, so a reply always carries an
  // array.
  doc["steps"] = steps.is_array() ? steps : json::array();
  return doc;
}

json quenby_state_idle() { return {{"typing", false}}; }
json quenby_state_typing() { return {{"typing", true}}; }
// Unlike the reply, this copies steps as given, without checking that they form an array.
json quenby_state_typing(const json& steps) { return {{"typing", true}, {"steps", steps}}; }

json calendar_cleanup_on(std::string_view at) { return {{"on", true}, {"at", at}}; }

}  // namespace zarn
