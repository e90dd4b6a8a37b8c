#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "agents/agent_command_line.h"
#include "headless_session.h"
#include "model_standin.h"
#include "real_agent_room.h"
#include "run_fixture.h"
#include "runtime/line_reader.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::ModelStandIn;
using testing::put_agent;
using testing::put_connected_account;
using testing::read_json_lines;
using testing::RealAgentRoom;
using testing::source_path;
using testing::state_after_runs;
using testing::tool_use;

// Our command line, framing and permission answers against the real tool: a
// turn that uses a tool the rules allow, one they deny and one that becomes
// an allow-tool proposal, then a final answer.
TEST(RealAgentTool, RunThroughTheHeadlessHost) {
  // Without the variable the test is skipped, not failed, so a plain test run needs no installed
  // tool.
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr)
    GTEST_SKIP() << "runs as the ctest entry agents.real_agent_tool (label slow)";
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(tools) / "claude"));

  RealAgentRoom room;
  std::filesystem::path data = room.data;
  // Four scripted turns: text plus a get_overview use, a Slack send_message use, an
  // archive_channel use, then the final text; at least four model requests are therefore expected
  // below.
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{{{"text", "Looking."}}, tool_use("mcp__zarn__get_overview", {{"date", "2026-12-15"}})},
         {tool_use("mcp__claude_ai_Slack__send_message", {{"text", "hi"}})},
         {tool_use("mcp__claude_ai_Slack__archive_channel", {{"channel", "c1"}})},
         {{{"text", "All done."}}}}}});
  room.use_model(model.port());
  // A connector server in the account folder, so that the tool asks about a connector's tools.
  room.add_account_server("claude_ai_Slack", "send_message,archive_channel",
                          room.dir.path() / "slack.jsonl");

  // The host's own ANTHROPIC_API_KEY is a decoy: the request check below expects only the
  // account's "test" key to reach the model service.
  HeadlessSession host(
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
                            "ANTHROPIC_API_KEY=must-not-reach-the-tool"}));
  put_connected_account(host);
  put_agent(host, "attention", "Attention agent", "attention");
  json started = host.call("run_agent", {{"id", "attention"}});
  ASSERT_TRUE(started["ok"]) << started;
  std::string run_id = started["value"];
  // The state is read at once, so the agent must already be listed as running while its run is
  // still under way.
  EXPECT_EQ(host.state()["running"], json({"attention"}));

  // Allows 90 s for the tool to start and for four model round-trips; a null result means a run
  // was still going when the limit passed.
  json state = state_after_runs(host, std::chrono::seconds(90));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], run_id);
  ASSERT_EQ(run["status"], "ok") << run.dump(2);
  EXPECT_EQ(run["summary"], "All done.");
  EXPECT_TRUE(run["cost"].is_number()) << run["cost"];
  ASSERT_TRUE(run["model"].is_string());
  EXPECT_NE(run["model"].get<std::string>().find("sonnet"), std::string::npos) << run["model"];

  // Text steps are dropped, so the indexes below count only meta, tool, denied and asked steps,
  // and by_kind[0] to by_kind[5] need at least six of them.
  std::vector<json> by_kind;
  for (const auto& step : run["log"])
    if (step["kind"] != "text") by_kind.push_back(step);
  ASSERT_GE(by_kind.size(), 6u) << run["log"].dump(2);
  // The expected order is the meta step saying the zarn server connected, then each tool step with
  // its outcome: get_overview has no outcome step, send_message is denied and archive_channel is
  // asked.
  EXPECT_EQ(by_kind[0]["kind"], "meta");
  EXPECT_NE(by_kind[0]["text"].get<std::string>().find("zarn: connected"), std::string::npos)
      << by_kind[0];
  EXPECT_EQ(by_kind[1]["text"], "Zarn · get overview");
  EXPECT_EQ(by_kind[1]["detail"], "2026-12-15");
  EXPECT_EQ(by_kind[2]["text"], "Slack · send message");
  // A denial reads as the tool name, a colon, then the reason the rules give.
  EXPECT_EQ(by_kind[3],
            json({{"kind", "denied"},
                  {"text",
                   "mcp__claude_ai_Slack__send_message: mcp__claude_ai_Slack__send_message is "
                   "never allowed for this agent"}}));
  EXPECT_EQ(by_kind[4]["text"], "Slack · archive channel");
  EXPECT_EQ(by_kind[5],
            json({{"kind", "asked"},
                  {"text", "Attention agent wants to use mcp__claude_ai_Slack__archive_channel"}}));

  // Exactly one proposal, filed for the asked archive_channel use and tied to this agent.
  ASSERT_EQ(state["proposals"].size(), 1u);
  json proposal = state["proposals"][0];
  EXPECT_EQ(proposal["action"], "allow-tool");
  EXPECT_EQ(proposal["tool"], "mcp__claude_ai_Slack__archive_channel");
  EXPECT_EQ(proposal["agentId"], "attention");
  json agent = find_by_id(state["agents"], "attention");
  EXPECT_EQ(agent["busy"], false);
  // A busy flag of false and a null lastError show that the agent is free again and the run left
  // no error on it.
  EXPECT_EQ(agent["lastError"], nullptr);

  // What the model service saw: our key only, our prompt, none of the
  // disallowed tools, and the refusals as failed tool results.
  auto requests = model.requests();
  ASSERT_GE(requests.size(), 4u);
  // Each request must carry the key from the account's settings.json, never the one in the host's
  // environment.
  for (const auto& r : requests) EXPECT_EQ(r["headers"]["x-api-key"], "test");
  EXPECT_NE(requests[0]["body"].dump().find("You are the attention agent inside Zarn."),
            std::string::npos);
  // Whatever the tool offers by default, the first request's tool list must name none of these
  // built-in tools.
  for (const auto& tool : requests[0]["body"]["tools"])
    for (const char* banned :
         {"Bash", "Read", "Write", "Edit", "WebFetch", "WebSearch", "Glob", "Grep", "TodoWrite"})
      EXPECT_NE(tool.value("name", ""), banned);
  // The third and fourth requests carry the earlier tool results; joining both means the check
  // does not depend on which request holds which refusal.
  std::string later =
      requests[2]["body"]["messages"].dump() + requests[3]["body"]["messages"].dump();
  EXPECT_NE(later.find("never allowed for this agent"), std::string::npos);
  EXPECT_NE(later.find("The user has not approved this yet; a proposal was filed."),
            std::string::npos);

  // The tool server was started with absolute paths and this run's ids, and only the allowed call
  // reached a server.
  auto stub = read_json_lines(data / "mcp-stub.jsonl");
  ASSERT_FALSE(stub.empty());
  // The first stub entry records its start environment: the database at an absolute path under the
  // data folder, plus this agent's and this run's ids.
  EXPECT_EQ(stub[0]["env"]["ZDX_DB"], (data / "zdx.sqlite3").string());
  EXPECT_EQ(stub[0]["env"]["ZDX_AGENT_ID"], "attention");
  EXPECT_EQ(stub[0]["env"]["ZDX_RUN_ID"], run_id);
  int calls = 0;
  for (const auto& e : stub) calls += e["ev"] == "call" ? 1 : 0;
  // Only the get_overview use may reach the zarn stub as a call, and the Slack stub must log no
  // call at all.
  EXPECT_EQ(calls, 1);
  for (const auto& e : read_json_lines(room.dir.path() / "slack.jsonl")) EXPECT_NE(e["ev"], "call");

  // The host is ended first, then every process whose command line mentions the run id must die
  // within the eventually limit.
  host.finish();
  EXPECT_TRUE(eventually([&] { return testing::live_processes_mentioning(run_id) == 0; }))
      << "agent processes left behind";
}

// The tools the tool announces at start (its init message) for our command line.
std::vector<std::string> announced_tools(const RealAgentRoom& room, const std::string& tools,
                                         const json& agent) {
  // The context copies the host's environment and paths, so the tool starts as the host would
  // start it, with the stub as its tool server.
  AgentToolContext ctx;
  ctx.search_path = tools + ":/usr/bin:/bin";
  ctx.base_env =
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string()});
  ctx.data_dir = room.data;
  ctx.database_path = room.data / "zdx.sqlite3";
  auto child = ChildProcess::spawn(claude_command(agent, {{"id", "ai-1"}, {"provider", "claude"}},
                                                  std::nullopt, "run-tools", ctx));
  // One user message, written as a single JSON line, makes the tool begin a conversation and print
  // its init message.
  child->write_stdin(R"({"type":"user","message":{"role":"user","content":"Go."}})"
                     "\n");
  LineReader lines(child->stdout_fd(), child->exit_fd(),
                   [&] { return child->try_wait().has_value(); });
  std::vector<std::string> names;
  for (std::string line; lines.next(line);) {
    json message = parse_json_or_discarded(line);
    // Only the system init message lists tools; other lines are skipped and the loop stops at the
    // first init, so names stays empty if the output ends first.
    if (message.value("type", "") != "system" || message.value("subtype", "") != "init") continue;
    for (const auto& name : message["tools"]) names.push_back(name.get<std::string>());
    break;
  }
  // Killing the group ends the tool and anything it started, since the rest of the conversation is
  // not needed.
  child->kill_group(SIGKILL);
  return names;
}

// Whatever the installed version offers, an agent has only the tool server's
// tools and the built-in ones its user allowed by name.
TEST(RealAgentTool, AnnouncesOnlyTheToolsTheAppGives) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr)
    GTEST_SKIP() << "runs as the ctest entry agents.real_agent_tool (label slow)";
  struct Case {
    const char* what;
    json allow_tools;
    std::vector<std::string> expect;
  };
  // Allowing AskUserQuestion adds it, Bash is refused, "default" and "Read(*)" are dropped as odd
  // names, and the zarn tool, allowed again by name, still appears once.
  const std::vector<Case> cases = {
      {"nothing allowed", json::array(), {"mcp__zarn__get_overview"}},
      {"a built-in tool allowed, refused and odd names not",
       {"AskUserQuestion", "Bash", "default", "Read(*)", "mcp__zarn__get_overview"},
       {"AskUserQuestion", "mcp__zarn__get_overview"}},
  };
  for (const auto& c : cases) {
    RealAgentRoom room;
    ModelStandIn model(room.dir.path(), {{"turns", {{{{"text", "Done."}}}}}});
    room.use_model(model.port());
    json agent = {{"id", "attention"},
                  {"name", "Attention agent"},
                  {"base", "attention"},
                  {"config", {{"allowTools", c.allow_tools}}}};
    std::vector<std::string> names = announced_tools(room, tools, agent);
    // Sorted, because the order in which the tool announces its tools is not checked.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expect) << c.what;
  }
}

// Tools the tool withholds from the agent are refused by the tool itself,
// without asking us: those uses show as refused, each after its tool step.
TEST(RealAgentTool, UsesTheToolRefusedByItselfShowAsRefused) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr)
    GTEST_SKIP() << "runs as the ctest entry agents.real_agent_tool (label slow)";

  RealAgentRoom room;
  // The turns try Bash, then Write to a file inside the temp folder, then give up with text.
  ModelStandIn model(room.dir.path(),
                     {{"turns",
                       {{tool_use("Bash", {{"command", "ls /"}})},
                        {tool_use("Write", {{"file_path", (room.dir.path() / "w.txt").string()},
                                            {"content", "hi"}})},
                        {{{"text", "Gave up."}}}}}});
  room.use_model(model.port());
  HeadlessSession host(
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string()}));
  put_connected_account(host);
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc",
                                     {{"id", "attention"},
                                      {"name", "Attention agent"},
                                      {"base", "attention"},
                                      {"accountId", "ai-1"}}}})["ok"]);
  json started = host.call("run_agent", {{"id", "attention"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state = state_after_runs(host, std::chrono::seconds(90));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], started["value"]);
  ASSERT_EQ(run["status"], "ok") << run.dump(2);

  std::vector<json> steps;
  for (const auto& step : run["log"])
    if (step["kind"] == "tool" || step["kind"] == "denied") steps.push_back(step);
  // Four steps expected: a tool step followed by its refusal, first for Bash, then for Write.
  ASSERT_EQ(steps.size(), 4u) << run["log"].dump(2);
  for (size_t i = 0; i < 2; ++i) {
    std::string tool = i == 0 ? "Bash" : "Write";
    EXPECT_EQ(steps[2 * i]["kind"], "tool");
    EXPECT_EQ(steps[2 * i]["text"], tool);
    EXPECT_EQ(steps[2 * i + 1]["kind"], "denied");
    // rfind with position 0 tests for a prefix, so the refusal text may go on past the quoted
    // part.
    EXPECT_EQ(steps[2 * i + 1]["text"].get<std::string>().rfind(
                  tool + ": No such tool available: " + tool, 0),
              0u)
        << steps[2 * i + 1];
  }
  // The file's absence shows that the Write use never ran.
  EXPECT_FALSE(std::filesystem::exists(room.dir.path() / "w.txt"));
  host.finish();
}

// A tool of a server the agent was never given is refused even when its name
// holds a connector's: the rules match the connector's whole server prefix.
TEST(RealAgentTool, AnotherServersLookAlikeToolIsRefused) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr)
    GTEST_SKIP() << "runs as the ctest entry agents.real_agent_tool (label slow)";

  RealAgentRoom room;
  // The name begins with the other server's prefix but still holds "Slack", the word in the
  // connector's prefix mcp__claude_ai_Slack__.
  ModelStandIn model(
      room.dir.path(),
      {{"turns",
        {{tool_use("mcp__other__Slack__get_secret", json::object())}, {{{"text", "All done."}}}}}});
  room.use_model(model.port());
  // The server is set up in the account's configuration, so the tool really offers the look-alike
  // tool.
  room.add_account_server("other", "Slack__get_secret", room.dir.path() / "other.jsonl");
  HeadlessSession host(
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string()}));
  put_connected_account(host);
  put_agent(host, "attention", "Attention agent", "attention");
  json started = host.call("run_agent", {{"id", "attention"}});
  ASSERT_TRUE(started["ok"]) << started;
  json state = state_after_runs(host, std::chrono::seconds(90));
  ASSERT_FALSE(state.is_null()) << "the run did not end";
  json run = find_by_id(state["runs"], started["value"]);
  EXPECT_EQ(run["status"], "ok") << run.dump(2);
  // Any log step matching exactly counts; this reason differs from the "never allowed" one given
  // for a connector's tool.
  bool denied = false;
  for (const auto& step : run["log"])
    denied =
        denied ||
        step == json({{"kind", "denied"},
                      {"text",
                       "mcp__other__Slack__get_secret: mcp__other__Slack__get_secret is outside "
                       "what Zarn agents may use"}});
  EXPECT_TRUE(denied) << run["log"].dump(2);
  for (const auto& e : read_json_lines(room.dir.path() / "other.jsonl"))
    EXPECT_NE(e["ev"], "call") << "the tool ran";
}

// A killed app takes the tool down with it, and the next start ends what is
// left of its run (the tool server) before it serves anything.
TEST(RealAgentTool, AKilledHostsToolIsGoneOnceTheNextStartIsUp) {
  const char* tools = std::getenv("ZARN_AGENT_TOOLS");
  if (tools == nullptr)
    GTEST_SKIP() << "runs as the ctest entry agents.real_agent_tool (label slow)";

  RealAgentRoom room;
  // A single turn that hangs keeps the run going until the host is killed.
  ModelStandIn model(room.dir.path(), {{"turns", {{{"hang", true}}}}});
  room.use_model(model.port());
  std::vector<std::string> env =
      room.host_env(tools, {"ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string()});
  std::string run_id;
  pid_t server = 0;
  {
    HeadlessSession host(env);
    put_connected_account(host);
    put_agent(host, "notes", "Notes", "notes");
    json started = host.call("run_agent", {{"id", "notes"}});
    ASSERT_TRUE(started["ok"]) << started;
    run_id = started["value"];
    // The tool is waiting for the model, its tool server started.
    ASSERT_TRUE(eventually(
        [&] {
          for (const auto& e : read_json_lines(room.data / "mcp-stub.jsonl"))
            if (e["ev"] == "start") server = e.value("pid", 0);
          return server != 0 && !model.requests().empty();
        },
        std::chrono::seconds(60)));
    ASSERT_GE(testing::live_processes_mentioning(run_id), 1);
    // SIGKILL goes to the host process alone, not its group, so the tool's end cannot come from a
    // group kill here.
    host.kill_host();
  }
  HeadlessSession next(env);
  // The state call is answered only once the new host serves, so the process checks after it see
  // whatever the start cleaned up.
  json state = next.state();
  EXPECT_EQ(testing::live_processes_mentioning(run_id), 0) << "the tool outlived its app";
  EXPECT_TRUE(testing::has_ended(server)) << "the tool server outlived its app";
  // The run left by the killed host is marked as an error.
  EXPECT_EQ(find_by_id(state["runs"], run_id)["status"], "error");
}

}  // namespace
}  // namespace zarn
