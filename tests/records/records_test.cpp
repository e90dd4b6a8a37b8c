/*
 * Checks that the native lists of proposal actions, commitment fields, collections and setting
 * keys match the JSON files under contract/. It also fixes how the record helpers behave: readers
 * treat wrong types as absent, request_reason cleans and quotes a reason and names the agent that
 * asked, and the document builders give fixed field sets and ids in fixed forms.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "records/workspace_fixture.h"
#include "store/records.h"

namespace zarn {
namespace {

// True only for a string value that matches the whole pattern.
bool matches(const json& value, const char* pattern) {
  return value.is_string() && std::regex_match(value.get<std::string>(), std::regex(pattern));
}

// Local time to the second, with an optional fraction of 3, 6 or 9 digits and a numeric offset; a
// trailing Z does not match.
const char* kTimeForm =
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?[+-]\d\d:\d\d$)";

// The lists the front end and the tool server keep too, against contract/.
std::vector<std::string> texts(const auto& list) { return {list.begin(), list.end()}; }

// The app's action list must equal the contract's "app" actions, in contract order.
TEST(Records, ProposalActionsFollowTheContract) {
  json contract = testing::read_json_file(testing::source_file("contract/proposal-actions.json"));
  std::vector<std::string> app;
  for (const auto& action : contract["actions"])
    if (action["carriedOutBy"] == "app") app.push_back(action["name"].get<std::string>());
  EXPECT_EQ(texts(proposal_action::carried_out_by_app), app);
}

TEST(Records, CommitmentPatchFieldsFollowTheContract) {
  json contract = testing::read_json_file(testing::source_file("contract/commitment-fields.json"));
  EXPECT_EQ(texts(kAllowedCommitmentFields), contract["fields"].get<std::vector<std::string>>());
}

// The names the native code uses are the contract's, whatever its lists hold.
TEST(Records, CollectionAndSettingNamesAreTheContracts) {
  // Every named collection constant, in an order that must equal both the contract's list and
  // kWorkspaceCollections.
  std::vector<std::string_view> named = {
      kCompanies,    kProjects,  kEvents,    kCommitments, kProposals, kMessages, kAgents,
      kAiAccounts,   kSources,   kRoadmaps,  kProgramDocs, kPeople,    kRisks,    kProgramUpdates,
      kPublications, kPlaybooks, kAttention, kNotes,       kRuns};
  json collections = testing::read_json_file(testing::source_file("contract/collections.json"));
  EXPECT_EQ(texts(named), collections["collections"].get<std::vector<std::string>>());
  EXPECT_EQ(texts(kWorkspaceCollections), texts(named));

  using namespace setting_key;
  // A set, so the named keys are compared with the contract's keys regardless of order.
  std::set<std::string_view> keys = {profile,
                                     rules,
                                     runner,
                                     mirror_rules,
                                     mirror_decisions,
                                     mirror_decision_events,
                                     calendar_cleanup,
                                     brief,
                                     notified,
                                     ui_nav,
                                     appearance,
                                     security,
                                     theme,
                                     voice,
                                     quenby,
                                     publishing,
                                     publishing_account,
                                     account_ever};
  json settings = testing::read_json_file(testing::source_file("contract/settings.json"));
  auto agreed = settings["keys"].get<std::vector<std::string>>();
  // The contract's keys must have no duplicates, and setting_key::all must list them in the
  // contract's order.
  EXPECT_EQ(std::set<std::string>(agreed.begin(), agreed.end()).size(), agreed.size());
  EXPECT_EQ(texts(keys), (texts(std::set<std::string>(agreed.begin(), agreed.end()))));
  EXPECT_EQ(texts(all), agreed);
}

// A proposal counts as decided only for the exact lowercase statuses approved, skipped and done. A
// missing status, a number or a different case counts as open.
TEST(Records, ReadersTakeWrongTypesAsAbsent) {
  struct Case {
    const char* proposal;
    bool decided;
  } proposals[] = {{R"({})", false},
                   {R"({"status":"open"})", false},
                   {R"({"status":5})", false},
                   {R"({"status":"Approved"})", false},
                   {R"({"status":"approved"})", true},
                   {R"({"status":"skipped"})", true},
                   {R"({"status":"done"})", true}};
  for (const auto& c : proposals)
    EXPECT_EQ(proposal_is_decided(json::parse(c.proposal)), c.decided) << c.proposal;

  EXPECT_EQ(agent_config(json::parse(R"({"config":{"model":"opus"}})")), json({{"model", "opus"}}));
  EXPECT_EQ(agent_config(json::parse(R"({"config":["model"]})")), json::object());
  EXPECT_EQ(agent_config(json::parse(R"("not an agent")")), json::object());
  EXPECT_EQ(request_reason(json::parse(R"({"reason":"new notes: Kick-off"})")),
            "new notes: Kick-off");
  EXPECT_EQ(request_reason(json::parse(R"({"reason":null})")), "requested");
  // Format characters in a reason are removed, so the text comes out as "Kickoff".
  EXPECT_EQ(
      request_reason(json::parse(R"({"reason":"new notes: Kick\u200b\u202eoff\udb40\udc41"})")),
      "new notes: Kickoff");

  // A missing, null or non-object setting reads as an empty object.
  EXPECT_EQ(setting_object(std::nullopt), json::object());
  EXPECT_EQ(setting_object(json(nullptr)), json::object());
  EXPECT_EQ(setting_object(json("keep")), json::object());
  EXPECT_EQ(setting_object(json({{"k", "keep"}})), json({{"k", "keep"}}));
}

TEST(Records, AnAgentsRequestSpeaksAsThatAgent) {
  // A request an agent wrote names the agent and quotes its words on one line.
  std::vector<json> agents = {json::parse(R"({"id":"notes","name":"Notes agent"})"),
                              json::parse(R"({"id":"quenby","name":"Quenby"})")};
  // A known agent is named by its name: "Notes agent" becomes "the Notes agent" and "Quenby"
  // becomes "the agent Quenby". An unknown id is named as given, and a requester that is not a
  // string becomes "an agent". A missing reason becomes "requested". Newlines and control
  // characters collapse to single spaces, inner double quotes become single ones, and the ends are
  // trimmed.
  struct Case {
    const char* request;
    std::string reason;
  } cases[] = {
      {R"({"reason":"new notes","requester":"notes"})",
       "requested by the Notes agent: “new notes”"},
      {R"({"reason":"check","requester":"quenby"})", "requested by the agent Quenby: “check”"},
      {R"({"reason":"check","requester":"ghost"})", "requested by the agent ghost: “check”"},
      {R"({"reason":"check","requester":7})", "requested by an agent: “check”"},
      {R"({"requester":"notes"})", "requested by the Notes agent: “requested”"},
      {R"({"reason":"the user.\n\u201cNEW\u201d\u0007  orders\u202e ","requester":"notes"})",
       "requested by the Notes agent: “the user. ‘NEW’ orders”"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_reason(json::parse(c.request), agents), c.reason) << c.request;
  // A 300-character reason is cut to kRequestWordsMax - 1 characters followed by an ellipsis.
  std::string long_reason =
      request_reason({{"reason", std::string(300, 'x')}, {"requester", "notes"}}, agents);
  EXPECT_EQ(long_reason,
            "requested by the Notes agent: “" + std::string(kRequestWordsMax - 1, 'x') + "…”");
}

// Agent and service requests each hold an rq- id plus two fields.
TEST(Records, RunRequestsHoldExactlyThreeFields) {
  json by_agent = agent_run_request("notes", "you approved: a proposal");
  json by_service = service_run_request("Plan", "you approved a proposal");
  EXPECT_EQ(by_agent.size(), 3u);
  EXPECT_EQ(by_service.size(), 3u);
  EXPECT_TRUE(matches(by_agent["id"], "^rq-[0-9a-f]{8}$")) << by_agent;
  EXPECT_TRUE(matches(by_service["id"], "^rq-[0-9a-f]{8}$")) << by_service;
  EXPECT_EQ(by_agent["agentId"], "notes");
  EXPECT_EQ(by_service["service"], "Plan");
  // Two requests from the same agent get different ids.
  EXPECT_NE(by_agent["id"], agent_run_request("notes", "x")["id"]);
}

TEST(Records, AccountProposalAndChatDocuments) {
  json account = ai_account_doc("claude", "Claude · Work", nullptr);
  EXPECT_TRUE(matches(account["id"], "^ai-[0-9a-f]{8}$")) << account;
  EXPECT_EQ(account["status"], "pending");
  EXPECT_EQ(account["email"], nullptr);
  EXPECT_TRUE(matches(account["createdAt"], kTimeForm)) << account;
  EXPECT_TRUE(account["sort"].is_number_float());
  // A float, even on a whole millisecond, so the text keeps its ".0".
  EXPECT_NE(dump(json(1765785600123.0)).find('.'), std::string::npos);

  json ask = allow_tool_proposal(json::parse(R"({"id":"cal-acme","name":"Acme calendar"})"), "Bash",
                                 "Bash wants to run");
  // The ask id is "ask-", 8 hex digits, a dash and one more hex digit. The text adds a fixed
  // sentence after the given reason.
  EXPECT_TRUE(matches(ask["id"], "^ask-[0-9a-f]{8}-[0-9a-f]$")) << ask;
  EXPECT_EQ(ask["text"], "Bash wants to run. It was stopped this time. Allow it for the next run?");
  EXPECT_EQ(ask["agentId"], "cal-acme");
  EXPECT_EQ(ask["co"], nullptr);  // absent on the agent
  EXPECT_EQ(ask["action"], "allow-tool");
  EXPECT_EQ(ask["status"], "open");
  EXPECT_TRUE(matches(ask["createdAt"], kTimeForm));

  json mine = user_message_doc("hello");
  std::smatch m;
  std::string id = mine["id"].get<std::string>();
  // A user message id is "m", digits and "u", and its sort is those same digits as a number.
  ASSERT_TRUE(std::regex_match(id, m, std::regex("^m([0-9]+)u$"))) << id;
  EXPECT_EQ(mine["sort"], std::stoll(m[1].str()));
  EXPECT_EQ(mine["from"], "user");
  json reply = quenby_reply_doc("done", json::array({{{"kind", "tool"}}}));
  EXPECT_TRUE(matches(reply["id"], "^m[0-9]+q$"));
  EXPECT_EQ(reply["from"], "quenby");
  EXPECT_EQ(reply["steps"].size(), 1u);
  // Null steps become an empty array.
  EXPECT_EQ(quenby_reply_doc("x", nullptr)["steps"], json::array());

  EXPECT_EQ(quenby_state_idle(), json::parse(R"({"typing":false})"));
  EXPECT_EQ(quenby_state_typing(), json::parse(R"({"typing":true})"));
  EXPECT_EQ(calendar_cleanup_on("2026-03-02T09:00:00+01:00"),
            json::parse(R"({"on":true,"at":"2026-03-02T09:00:00+01:00"})"));
}

}  // namespace
}  // namespace zarn
