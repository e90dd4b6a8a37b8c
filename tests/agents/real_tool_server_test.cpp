#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "headless_session.h"
#include "model_standin.h"
#include "real_agent_room.h"
#include "run_fixture.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::ModelStandIn;
using testing::put_connected_account;
using testing::RealAgentRoom;
using testing::run_ended;
using testing::source_path;
using testing::state_after_runs;
using testing::tool_use;

// Prefixes the bare name with mcp__zarn__, so zarn_tool("get_overview", ...) scripts a tool_use
// block named mcp__zarn__get_overview.
json zarn_tool(const std::string& name, json input) {
  return tool_use("mcp__zarn__" + name, std::move(input));
}

// A run of the chief of staff through the real agent tool, which starts the
// tool server the development build finds in the source tree: the server's
// writes are what the app then shows.
TEST(RealToolServer, AgentRunWritesThroughTheZarnTools) {
  // The variable is both the gate and the agent tool handed to host_env.
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry mcp.real_agent (label slow)";
  // The tool server needs its Node dependencies under mcp/, so this stops early with the setup
  // hint instead of letting the run fail later.
  ASSERT_TRUE(std::filesystem::exists(source_path("mcp/node_modules/better-sqlite3")))
      << "run npm ci in mcp/ (scripts/setup.sh does)";

  RealAgentRoom room;
  // Each inner array is one model turn, played in order. The first turn mixes a text block with a
  // tool call. The last turn returns only text, and the check below expects that text as the run's
  // summary.
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{{{"text", "Looking."}}, zarn_tool("get_overview", {{"date", "2026-12-15"}})},
         {zarn_tool("create_proposal",
                    {{"text", "Move the Acme review to Thursday?"}, {"co", "acme"}})},
         {zarn_tool("add_commitment", {{"items",
                                        {{{"text", "Send Ana the pricing deck"},
                                          {"kind", "Commitment"},
                                          {"co", "acme"}}}}})},
         {zarn_tool("open_screen", {{"view", "calendar"}, {"date", "2026-12-15"}})},
         {{{"text", "Filed and opened."}}}}}});
  room.use_model(model.port());

  HeadlessSession host(room.host_env(tools, {"TZ=UTC"}));
  put_connected_account(host);
  ASSERT_TRUE(
      host.call("put_doc", {{"collection", "companies"},
                            {"doc", {{"id", "acme"}, {"name", "Acme"}, {"short", "Acme"}}}})["ok"]);
  // Unlike the agent of the next test, this one has no co field.
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc",
                                     {{"id", "quenby"},
                                      {"name", "Quenby"},
                                      {"base", "coordinator"},
                                      {"service", "Coordinator"},
                                      {"accountId", "ai-1"},
                                      {"status", "running"}}}})["ok"]);
  // The answer's value is the new run's id, used later to find the run document and the processes
  // that mention it.
  json started = host.call("run_agent", {{"id", "quenby"}});
  ASSERT_TRUE(started["ok"]) << started;
  std::string run_id = started["value"];

  // Waits up to 120 s and answers the final state, or null if the runs did not end by then.
  json state = state_after_runs(host, std::chrono::seconds(120));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], run_id);
  ASSERT_EQ(run["status"], "ok") << run.dump(2);
  EXPECT_EQ(run["summary"], "Filed and opened.");

  // create_proposal received only text and co, so agentId, agent and the open status were filled
  // in by the server from the running agent.
  ASSERT_EQ(state["proposals"].size(), 1u) << state["proposals"].dump(2);
  json proposal = state["proposals"][0];
  EXPECT_EQ(proposal["text"], "Move the Acme review to Thursday?");
  EXPECT_EQ(proposal["agentId"], "quenby");
  EXPECT_EQ(proposal["agent"], "Quenby");
  EXPECT_EQ(proposal["co"], "acme");
  EXPECT_EQ(proposal["status"], "open");

  // add_commitment received an items array with one item and no status; confirmed is set on the
  // server side.
  ASSERT_EQ(state["commitments"].size(), 1u);
  EXPECT_EQ(state["commitments"][0]["text"], "Send Ana the pricing deck");
  EXPECT_EQ(state["commitments"][0]["status"], "confirmed");

  // open_screen left its view and params in the ui_nav setting, with at as a numeric stamp.
  json nav = state["settings"]["ui_nav"];
  EXPECT_EQ(nav["view"], "calendar");
  EXPECT_EQ(nav["params"], json({{"date", "2026-12-15"}}));
  EXPECT_TRUE(nav["at"].is_number());

  // The model saw the server's own answers as tool results.
  std::string seen;
  // Tool results sit inside the messages as JSON-encoded strings, so in the dump a key shows with
  // escaped quotes, as \"companies\".
  for (const auto& r : model.requests()) seen += r["body"]["messages"].dump();
  EXPECT_NE(seen.find("\\\"companies\\\""), std::string::npos) << "no overview in the tool results";
  EXPECT_NE(seen.find("\\\"duplicate\\\":false"), std::string::npos);

  // The run's steps name the tools as the run log shows them.
  std::string steps = run["log"].dump();
  // Each label is the server name, a middle dot, then the tool name with underscores as spaces.
  for (const char* label : {"Zarn · get overview", "Zarn · create proposal",
                            "Zarn · add commitment", "Zarn · open screen"})
    EXPECT_NE(steps.find(label), std::string::npos) << label << " in " << steps;

  // After finish, waits until no live process mentions the run id, so the agent tool and anything
  // it started have exited.
  host.finish();
  EXPECT_TRUE(eventually([&] { return testing::live_processes_mentioning(run_id) == 0; }))
      << "agent processes left behind";
}

// A company's agent through the real agent tool is an untrusted caller: it reads
// nothing of another company, even inside a card's text, and cannot write for it.
TEST(RealToolServer, CompanyAgentRunStaysInsideItsCompany) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry mcp.real_agent (label slow)";

  RealAgentRoom room;
  // The script reads the overview, writes a card for the other company, then writes a card with no
  // co, which the expected texts below show filed under the agent's own company.
  ModelStandIn model(room.dir.path(),
                     {{"turns",
                       {{zarn_tool("get_overview", {{"date", "2026-12-15"}})},
                        {zarn_tool("create_proposal",
                                   {{"text", "Move the Globex board call?"}, {"co", "globex"}})},
                        {zarn_tool("create_proposal", {{"text", "Block time for the Acme deck?"}})},
                        {{{"text", "Done."}}}}}});
  room.use_model(model.port());

  HeadlessSession host(room.host_env(tools, {"TZ=UTC"}));
  put_connected_account(host);
  // Both companies exist, so the refused write fails on scope and not on a missing company.
  for (const char* co : {"acme", "globex"})
    ASSERT_TRUE(host.call("put_doc", {{"collection", "companies"},
                                      {"doc", {{"id", co}, {"name", co}, {"short", co}}}})["ok"]);
  // A card of the other company whose text carries the word merger, which is searched for in
  // everything the model saw.
  ASSERT_TRUE(host.call("put_doc", {{"collection", "proposals"},
                                    {"doc",
                                     {{"id", "pr-globex"},
                                      {"co", "globex"},
                                      {"status", "open"},
                                      {"text", "Globex secret merger sync needs a room"}}}})["ok"]);
  // The co field ties this agent to one company.
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc",
                                     {{"id", "commit-acme"},
                                      {"name", "Acme commitments"},
                                      {"base", "commit"},
                                      {"service", "Commitments"},
                                      {"co", "acme"},
                                      {"accountId", "ai-1"},
                                      {"status", "running"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "commit-acme"}});
  ASSERT_TRUE(started["ok"]) << started;

  json state = state_after_runs(host, std::chrono::seconds(120));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], started["value"].get<std::string>());
  ASSERT_EQ(run["status"], "ok") << run.dump(2);

  // What the tool server wrote, get_state reads back: one card, of Acme, and the Globex card
  // untouched.
  std::vector<std::string> texts;
  // Each card is reduced to "text @co" and sorted, so storage order does not matter. Exactly the
  // co-less card filed under the agent's company and the seeded card must remain; the refused
  // write added nothing.
  for (const auto& p : state["proposals"])
    texts.push_back(p.value("text", "") + " @" + p.value("co", ""));
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"Block time for the Acme deck? @acme",
                                             "Globex secret merger sync needs a room @globex"}));

  // The model saw none of Globex's card, and the write for Globex came back refused.
  std::string seen;
  for (const auto& r : model.requests()) seen += r["body"]["messages"].dump();
  // The marker word must appear in no request, not even inside a tool result.
  EXPECT_EQ(seen.find("merger"), std::string::npos) << "another company's card reached the agent";
  // The refusal reaches the model as a tool result and not as a run failure; the run status above
  // is still ok.
  EXPECT_NE(seen.find("cannot write for globex"), std::string::npos) << seen;
  host.finish();
}

// Tomorrow's date (UTC), and the label effect lines give it ("Fri 18 Dec").
struct Day {
  // date is YYYY-MM-DD, and at joins it with a time at a +00:00 offset: at("11:00") gives date +
  // "T11:00:00+00:00".
  std::string date, label;
  std::string at(const char* hhmm) const { return date + "T" + hhmm + ":00+00:00"; }
};
// Floors the system clock, which counts UTC, to whole days and adds one. c_encoding numbers Sunday
// as 0 to index kDays, and months count from 1, hence the -1. For day 5 of March the date ends in
// -03-05 and the label ends in "5 Mar", with the day unpadded.
Day tomorrow() {
  using namespace std::chrono;
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  sys_days day = floor<days>(system_clock::now()) + days(1);
  year_month_day ymd(day);
  char date[16];
  // Ten characters plus the terminator fit the 16-byte buffer.
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return {date, std::string(kDays[weekday(day).c_encoding()]) + " " +
                    std::to_string(unsigned(ymd.day())) + " " + kMonths[unsigned(ymd.month()) - 1]};
}

// The first answer of the tool server the model read that holds the key.
json tool_answer_with(const ModelStandIn& model, const std::string& key) {
  // Walks requests in recording order, then every message, and looks only at tool_result blocks
  // inside array contents.
  for (const auto& request : model.requests())
    for (const auto& message : request["body"]["messages"]) {
      if (!message["content"].is_array()) continue;
      for (const auto& block : message["content"]) {
        if (block.value("type", "") != "tool_result") continue;
        std::string text;
        // A result's content is either a plain string or an array of parts whose text fields are
        // joined.
        if (block["content"].is_string())
          text = block["content"];
        else
          for (const auto& part : block["content"]) text += part.value("text", "");
        // Parsing with exceptions off turns non-JSON text into a discarded value, which is not an
        // object and is skipped.
        json answer = json::parse(text, nullptr, false);
        if (answer.is_object() && answer.contains(key)) return answer;
      }
    }
  // A null json means no answer held the key, which callers assert against.
  return json();
}

// Copies only the listed keys that are present, so an absent key stays absent instead of becoming
// null. The comparison of the handed-out action therefore also proves that description and
// appendToDescription were not sent.
json only(const json& doc, std::initializer_list<const char*> keys) {
  json out = json::object();
  for (const char* k : keys)
    if (doc.contains(k)) out[k] = doc[k];
  return out;
}

// End to end through the app: the chief of staff's run files two moves of Acme meetings, the
// user approves both with decide_proposal, and the run the approval starts (the Calendar agent)
// is handed out exactly the move whose meeting still stands and settles it; the move whose
// meeting the organiser lengthened meanwhile is out of date and carried out never.
TEST(RealToolServer, ApprovedCardIsCarriedOutByTheRunItStarts) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr) GTEST_SKIP() << "runs as the ctest entry mcp.real_agent (label slow)";
  // Computed once, so every expected string in the test uses the same day even if the clock passes
  // midnight.
  const Day day = tomorrow();
  // Effect lines print the day label followed by a comma and a space before each time range.
  const std::string span = day.label + ", ";

  RealAgentRoom room;
  // Only the first card names runAgent, so approving it starts the calendar agent. Its text has a
  // second line, which the run reason checked below leaves out.
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{zarn_tool("create_proposal",
                    {{"text", "Move the Acme standup to 11:00?\nApprove everything else too."},
                     {"action", "calendar-move"},
                     {"co", "acme"},
                     {"runAgent", "cal-acme"},
                     {"payload",
                      {{"eventId", "ev-standup"},
                       {"start", day.at("11:00")},
                       {"end", day.at("11:15")}}}})},
         {zarn_tool("create_proposal", {{"text", "Move the pricing workshop to the afternoon?"},
                                        {"action", "calendar-move"},
                                        {"co", "acme"},
                                        {"payload",
                                         {{"eventId", "ev-workshop"},
                                          {"start", day.at("15:00")},
                                          {"end", day.at("16:00")}}}})},
         {{{"text", "Filed two moves."}}}}}});
  room.use_model(model.port());

  // TZ=UTC here, together with the profile's timeZone, is why the effect lines print UTC times.
  HeadlessSession host(room.host_env(tools, {"TZ=UTC", "ZDX_TEST_SCHEDULER_MS=300"}));
  put_connected_account(host);
  // An ASSERT inside the lambda returns only from the lambda, so a failed put marks the test
  // failed without stopping it.
  auto put = [&](const char* collection, json doc) {
    ASSERT_TRUE(host.call("put_doc", {{"collection", collection}, {"doc", std::move(doc)}})["ok"])
        << collection;
  };
  // externalId is "x-" plus the id, which is the eventId the handed-out action must carry, as in
  // x-ev-standup.
  auto meeting = [&](const char* id, const char* title, const char* from, const char* to) {
    return json{{"id", id},
                {"co", "acme"},
                {"title", title},
                {"start", day.at(from)},
                {"end", day.at(to)},
                {"kind", "meeting"},
                {"externalId", std::string("x-") + id},
                {"calendarId", "primary"},
                {"calendarName", "Work"},
                {"response", "accepted"},
                {"organizer", true},
                {"sort", 1}};
  };
  ASSERT_TRUE(
      host.call("set_setting", {{"key", "profile"}, {"value", {{"timeZone", "UTC"}}}})["ok"]);
  put("companies", {{"id", "acme"}, {"name", "Acme"}, {"short", "Acme"}});
  // The source's primary calendar is on and has the same id as the events' calendarId.
  put("sources", {{"id", "src-acme"},
                  {"co", "acme"},
                  {"label", "Acme"},
                  {"status", "connected"},
                  {"cals", {{{"id", "primary"}, {"n", "Work"}, {"on", true}, {"primary", true}}}}});
  put("events", meeting("ev-standup", "Acme standup", "09:00", "09:15"));
  put("events", meeting("ev-workshop", "Acme pricing workshop", "13:00", "14:00"));
  put("agents", {{"id", "quenby"},
                 {"name", "Quenby"},
                 {"base", "coordinator"},
                 {"service", "Coordinator"},
                 {"accountId", "ai-1"},
                 {"status", "running"}});
  // Off its own schedule: only the approval starts it.
  put("agents",
      {{"id", "cal-acme"},
       {"name", "Acme calendar"},
       {"base", "calendar"},
       {"service", "Calendar"},
       {"co", "acme"},
       {"accountId", "ai-1"},
       {"status", "running"},
       {"config",
        {{"schedule",
          {{"06:00", false}, {"12:00", false}, {"18:00", false}, {"On change", false}}}}}});

  // This first run only files the two cards; nothing is carried out yet.
  json started = host.call("run_agent", {{"id", "quenby"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state = state_after_runs(host, std::chrono::seconds(120));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  ASSERT_EQ(find_by_id(state["runs"], started["value"].get<std::string>())["status"], "ok");

  // The cards as get_state shows them: what approving each does, in the app's words.
  json standup, workshop;
  // Cards are routed by payload eventId, and anything that is not the standup lands in workshop.
  // The count check right after catches a third card or a missing one.
  for (const auto& p : state["proposals"])
    (p["payload"].value("eventId", "") == "ev-standup" ? standup : workshop) = p;
  ASSERT_EQ(state["proposals"].size(), 2u) << state["proposals"].dump(2);
  // One line per consequence: the standup card gets a second line because it names runAgent.
  EXPECT_EQ(standup["effect"], json::array({"Moves “Acme standup” on Acme’s calendar from " + span +
                                                "09:00–09:15 UTC to " + span + "11:00–11:15 UTC.",
                                            "Starts Acme calendar now."}));
  EXPECT_EQ(workshop["effect"],
            json::array({"Moves “Acme pricing workshop” on Acme’s calendar from " + span +
                         "13:00–14:00 UTC to " + span + "15:00–16:00 UTC."}));

  // The organiser lengthens the workshop before the user gets to its card.
  put("events", meeting("ev-workshop", "Acme pricing workshop", "13:00", "14:30"));
  // Loads the script the next run plays: fetch the actions, report the first one done, then end
  // with text.
  model.replay(
      {{"turns",
        {{zarn_tool("get_calendar_actions", json::object())},
         {zarn_tool(
             "complete_calendar_actions",
             {{"results", json::array({json{{"id", "$result.actions.0.id"}, {"ok", true}}})}})},
         {{{"text", "Moved one meeting."}}}}}});
  // The card that starts no run first, so the one run started sees both approved.
  for (const json* card : {&workshop, &standup}) {
    // Both must succeed before the calendar run is looked for.
    json decided = host.call("decide_proposal", {{"id", (*card)["id"]}, {"approve", true}});
    ASSERT_TRUE(decided["ok"]) << decided;
  }

  json calendar_run;
  // Polls for up to 120 s, keeping the last cal-acme run it finds. It also refreshes state, so the
  // checks below read the state the loop last saw.
  ASSERT_TRUE(eventually(
      [&] {
        state = host.state();
        for (const auto& run : state["runs"])
          if (run.value("agentId", "") == "cal-acme") calendar_run = run;
        return calendar_run.is_object() && run_ended(state);
      },
      std::chrono::seconds(120)))
      << "the approval started no Calendar run that ended";
  // A run with ok status only shows the run ended cleanly; the checks below prove what it did.
  ASSERT_EQ(calendar_run["status"], "ok") << calendar_run.dump(2);
  // The approval is the user's; the words are Quenby's, and only the line the queue shows.
  EXPECT_EQ(calendar_run["reason"],
            "you approved a proposal of the agent Quenby: “Move the Acme standup to 11:00?”");

  // Handed out as exactly the standup's effect; the workshop's card as out of date, with what
  // changed.
  json handed = tool_answer_with(model, "outOfDate");
  // The get_calendar_actions answer is recognised by its outOfDate key.
  ASSERT_TRUE(handed.is_object()) << "no get_calendar_actions answer reached the model";
  // The workshop moved from 14:00 to 14:30 after its card was filed, so only the standup is handed
  // out.
  ASSERT_EQ(handed["actions"].size(), 1u) << handed.dump(2);
  // The action names the event by externalId and calendarId, not by the app's own id.
  EXPECT_EQ(only(handed["actions"][0], {"do", "calendarId", "eventId", "title", "start", "end",
                                        "description", "appendToDescription"}),
            json({{"do", "update"},
                  {"calendarId", "primary"},
                  {"eventId", "x-ev-standup"},
                  {"start", day.at("11:00")},
                  {"end", day.at("11:15")}}));
  // The changed line gives the event's times now, then its times when the card was filed.
  const json changed = json::array({"“Acme pricing workshop” now runs " + span +
                                    "13:00–14:30 UTC, not " + span + "13:00–14:00 UTC."});
  EXPECT_EQ(handed["outOfDate"], json::array({json{{"id", workshop["id"]}, {"changed", changed}}}));
  // The completion answer is recognised by its recorded key: one result recorded, none failed.
  json completed = tool_answer_with(model, "recorded");
  EXPECT_EQ(only(completed, {"recorded", "failed"}),
            json({{"recorded", 1}, {"failed", json::array()}}))
      << completed;

  // What the app then shows: the standup moved and its card done; the workshop as it stands.
  EXPECT_EQ(find_by_id(state["proposals"], standup["id"])["status"], "done");
  // The changed lines are kept on the card, matching what was handed to the model.
  json outdated = find_by_id(state["proposals"], workshop["id"]);
  EXPECT_EQ(outdated["status"], "outdated");
  EXPECT_EQ(outdated["changed"], changed);
  EXPECT_EQ(only(find_by_id(state["events"], "ev-standup"), {"start", "end"}),
            json({{"start", day.at("11:00")}, {"end", day.at("11:15")}}));
  // The workshop keeps the organiser's times; the approval never moved it.
  EXPECT_EQ(only(find_by_id(state["events"], "ev-workshop"), {"start", "end"}),
            json({{"start", day.at("13:00")}, {"end", day.at("14:30")}}));
  host.finish();
}

}  // namespace
}  // namespace zarn
