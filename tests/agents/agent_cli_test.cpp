/*
 * Tests how an agent and its account become a launch of the claude tool. This covers the system
 * prompt built from base instructions, company and skills, and the argv, environment, working
 * folder and MCP server config from claude_command. It also covers the per-provider environment
 * from account_cli_env, the filter for built-in tools, and the messages claude_command throws when
 * a piece is missing. CliFixture builds a temporary folder with stub claude and node files on a
 * search path. Its base environment mixes variables that must survive with ones the launch must
 * drop or replace.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "agents/agent_bases.h"
#include "agents/agent_command_line.h"
#include "support/error_of.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::TempDir;

using testing::error_of;

// Parent folders are created first because ofstream does not create them; the default text is a
// shell header, and the file only needs to exist to be found as a tool by name.
void make_file(const std::filesystem::path& p, const std::string& text = "#!/bin/sh\n") {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct CliFixture {
  TempDir dir;
  AgentToolContext ctx;
  CliFixture() {
    ctx.data_dir = dir.path() / "data";
    ctx.database_path = ctx.data_dir / "zdx.sqlite3";
    // The double colon leaves an empty entry between the two folders; the PATH check below shows
    // the child's PATH holds only the two folders.
    ctx.search_path = (dir.path() / "bin").string() + "::" + (dir.path() / "nodebin").string();
    // For a claude account, ANTHROPIC_API_KEY and CLAUDECODE must be dropped and PATH replaced,
    // while OPENAI_API_KEY and KEEP stay; ZDX_MCP_SERVER names a script that does not exist and is
    // still used as given.
    ctx.base_env = {"HOME=/home/u",
                    "ANTHROPIC_API_KEY=leak",
                    "CLAUDECODE=1",
                    "OPENAI_API_KEY=o",
                    "KEEP=me",
                    "PATH=/old",
                    "ZDX_MCP_SERVER=/missing/server.mjs"};
    make_file(dir.path() / "bin" / "claude");
    make_file(dir.path() / "nodebin" / "node");
  }
};

TEST(AgentCli, SystemPromptPieces) {
  const std::string notes = find_agent_base("notes").value()["instructions"];
  const std::string commitments = find_agent_base("commitments").value()["instructions"];
  struct Case {
    const char* what;
    json agent;
    std::optional<json> company;
    std::string expect;
  };
  // "Odd" has a non-boolean value and is dropped. Switched-on skills are listed with their
  // descriptions in name order. Switched-off skills are joined with commas on one line that
  // follows after a single newline. A company without name or role still gives the sentence, with
  // empty parentheses. Improvements are trimmed and come last under their own heading. In the
  // commitments case Draft a reply is off even though the config never names it, because its base
  // default is off.
  const std::vector<Case> cases = {
      {"company and skills",
       {{"base", "notes"}, {"config", {{"skills", {{"Find commitments", false}, {"Odd", "yes"}}}}}},
       json{{"id", "co1"}, {"name", "Acme"}, {"role", "CTO"}},
       notes + "\n\nYou work for Acme (CTO). Company id: co1." +
           "\n\nSkills switched on:\n- Extract decisions: Only what was decided, not what was "
           "discussed\n"
           "- Import from dictation: Pull new notes from a server like Wispr Flow when one is "
           "added\n"
           "- Summarise the meeting: Two or three sentences a colleague could read"
           "\nSkills switched off (do not do these): Find commitments."},
      {"company without role or name",
       {{"base", "blank"}},
       json{{"id", "c2"}},
       std::string(find_agent_base("blank").value()["instructions"]) +
           "\n\nYou work for this company (). Company id: c2."},
      {"only switched-off skills",
       {{"base", "commitments"},
        {"config",
         {{"skills",
           {{"Watch due dates", false},
            {"Chase follow-ups", false},
            {"Group related items", false}}}}}},
       std::nullopt,
       commitments + "\nSkills switched off (do not do these): Chase follow-ups, Draft a reply, "
                     "Group related items, Watch due dates."},
      {"improvements trimmed, added skill without description",
       {{"base", "blank"},
        {"config", {{"improvements", "  Be brief.\n"}, {"skills", {{"Mine", true}}}}}},
       std::nullopt,
       std::string(find_agent_base("blank").value()["instructions"]) +
           "\n\nSkills switched on:\n- Mine" +
           "\n\nThe user's own instructions, which win over the defaults above:\nBe brief."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(agent_system_prompt(c.agent, c.company), c.expect) << c.what;
}

TEST(AgentCli, CommandLineEnvironmentAndToolServerConfig) {
  CliFixture f;
  json agent = {{"id", "notes"},
                {"name", "Notes agent"},
                {"base", "notes"},
                {"co", "co1"},
                {"config",
                 {{"mcps", {"Zarn MCP", "https://a.test/mcp", "Slack", "http://b.test", 3}},
                  {"model", "haiku"}}}};
  json account = {{"id", "ai-1"}, {"provider", "claude"}};
  ChildLaunch launch = claude_command(agent, account, std::nullopt, "run-1", f.ctx);

  // 23 arguments: 12 fixed ones, the system prompt, the --mcp-config pair and 8 trailing options.
  ASSERT_EQ(launch.argv.size(), 23u);
  const std::vector<std::string> head = {(f.dir.path() / "bin" / "claude").string(),
                                         "-p",
                                         "--input-format",
                                         "stream-json",
                                         "--output-format",
                                         "stream-json",
                                         "--verbose",
                                         "--permission-prompt-tool",
                                         "stdio",
                                         "--disallowedTools",
                                         std::string(kDisallowedCliTools),
                                         "--append-system-prompt"};
  EXPECT_EQ(std::vector<std::string>(launch.argv.begin(), launch.argv.begin() + 12), head);
  // The length of the disallowed list is pinned, so any change to that list fails here.
  EXPECT_EQ(kDisallowedCliTools.size(), 114u);
  EXPECT_EQ(launch.argv[12], agent_system_prompt(agent, std::nullopt));
  EXPECT_EQ(launch.argv[13], "--mcp-config");
  json config = json::parse(launch.argv[14]);
  EXPECT_EQ(launch.argv[14], dump(config));  // compact, sorted
  // Only the http and https entries become custom servers, numbered from 1 in their order; Zarn
  // MCP, Slack and the non-string 3 add none. The zarn server runs the node found on the search
  // path with the script named by ZDX_MCP_SERVER.
  EXPECT_EQ(config, json::parse(R"({"mcpServers":{
      "zarn":{"command":")" + (f.dir.path() / "nodebin" / "node").string() +
                                R"(",
              "args":["/missing/server.mjs"],
              "env":{"ZDX_DB":")" +
                                f.ctx.database_path.string() + R"(","ZDX_AGENT_ID":"notes",
                     "ZDX_RUN_ID":"run-1","ZDX_COMPANY_ID":"co1"}},
      "custom-1":{"type":"http","url":"https://a.test/mcp"},
      "custom-2":{"type":"http","url":"http://b.test"}}})"));
  // --tools gets an empty string because this agent allows no built-in tools; --name joins Zarn
  // and the agent's name.
  EXPECT_EQ(std::vector<std::string>(launch.argv.begin() + 15, launch.argv.end()),
            (std::vector<std::string>{"--model", "haiku", "--tools", "", "--settings",
                                      R"({"crossSessionInbound":"refuse"})", "--name",
                                      "Zarn · Notes agent"}));

  // Each agent works in rooms/<agent id> under the data folder, and the call creates that folder.
  EXPECT_EQ(launch.cwd, f.ctx.data_dir / "rooms" / "notes");
  EXPECT_TRUE(std::filesystem::is_directory(launch.cwd));
  EXPECT_TRUE(launch.pipe_stdin && launch.pipe_stdout && launch.pipe_stderr);
  std::vector<std::string> env = launch.env;
  std::sort(env.begin(), env.end());
  // Sorted because only the set matters: the Anthropic key and CLAUDECODE are gone, PATH is the
  // search path without its empty entry, and CLAUDE_CONFIG_DIR points at the account's folder.
  EXPECT_EQ(env, (std::vector<std::string>{
                     "CLAUDE_CONFIG_DIR=" + (f.ctx.data_dir / "accounts" / "ai-1").string(),
                     "HOME=/home/u", "KEEP=me", "OPENAI_API_KEY=o",
                     "PATH=" + (f.dir.path() / "bin").string() + ":" +
                         (f.dir.path() / "nodebin").string(),
                     "ZDX_MCP_SERVER=/missing/server.mjs"}));
  EXPECT_TRUE(std::filesystem::is_directory(f.ctx.data_dir / "accounts" / "ai-1"));
}

TEST(AgentCli, CodexAccountEnvironmentAndOptionalPieces) {
  CliFixture f;
  ChildLaunch launch;
  launch.env = f.ctx.base_env;
  account_cli_env(launch, {{"id", "ai-2"}, {"provider", "codex"}}, f.ctx);
  std::sort(launch.env.begin(), launch.env.end());
  // For a codex account only OPENAI_API_KEY is dropped and CODEX_HOME is set, while the Anthropic
  // variables stay.
  EXPECT_EQ(launch.env, (std::vector<std::string>{
                            "ANTHROPIC_API_KEY=leak", "CLAUDECODE=1",
                            "CODEX_HOME=" + (f.ctx.data_dir / "accounts" / "ai-2").string(),
                            "HOME=/home/u", "KEEP=me",
                            "PATH=" + (f.dir.path() / "bin").string() + ":" +
                                (f.dir.path() / "nodebin").string(),
                            "ZDX_MCP_SERVER=/missing/server.mjs"}));

  // No id, name, co or model: the fallbacks.
  json agent = {{"base", "blank"}, {"config", {{"model", 5}}}};
  launch = claude_command(agent, {{"id", "ai-1"}}, std::nullopt, "run-2", f.ctx);
  // Without a name the session name falls back to agent, and the room folder does too.
  EXPECT_EQ(launch.argv.back(), "Zarn · agent");
  EXPECT_EQ(launch.argv[launch.argv.size() - 2], "--name");
  // A model that is not a string is ignored, so --model still carries the base's model.
  EXPECT_EQ(launch.argv[15], "--model");  // the base's model
  EXPECT_EQ(launch.cwd, f.ctx.data_dir / "rooms" / "agent");
  json env = json::parse(launch.argv[14])["mcpServers"]["zarn"]["env"];
  // The missing company and agent ids reach the server as empty strings rather than being left
  // out.
  EXPECT_EQ(env["ZDX_COMPANY_ID"], "");
  EXPECT_EQ(env["ZDX_AGENT_ID"], "");
}

TEST(AgentCli, BuiltInToolsOnlyByTheUsersName) {
  struct Case {
    json allow_tools;
    std::string expect;
  };
  // The cases show that AskUserQuestion, CronCreate and ExitPlanMode pass, while Bash, WebSearch,
  // default, an entry with arguments, an MCP name, an entry with a comma and a number are dropped.
  // The names that pass are joined with commas in the order given; null or empty input gives an
  // empty string.
  const std::vector<Case> cases = {
      {nullptr, ""},
      {json::array(), ""},
      {{"AskUserQuestion", "Bash", "WebSearch", "default", "Bash(git *)", "mcp__zarn__x", "a,b", 3},
       "AskUserQuestion"},
      {{"CronCreate", "ExitPlanMode"}, "CronCreate,ExitPlanMode"},
  };
  for (const auto& c : cases) {
    json agent = {{"base", "blank"}};
    if (!c.allow_tools.is_null()) agent["config"] = {{"allowTools", c.allow_tools}};
    EXPECT_EQ(built_in_tools_given(agent), c.expect) << c.allow_tools;
  }
}

TEST(AgentCli, FailuresInTheirOrder) {
  CliFixture f;
  json agent = {{"id", "a1"}, {"base", "blank"}};
  json account = {{"id", "ai-1"}};
  // A null argument stands for the fixture's agent or account; the lambda returns the thrown
  // message, or an empty string when the launch succeeds.
  auto attempt = [&](const AgentToolContext& ctx, const json& ag = json(),
                     const json& acc = json()) {
    return error_of([&] {
      claude_command(ag.is_null() ? agent : ag, acc.is_null() ? account : acc, std::nullopt, "r",
                     ctx);
    });
  };
  // Each context removes the next piece in turn, so each message also shows that the pieces
  // checked before it were found.
  AgentToolContext nothing = f.ctx;
  nothing.search_path = (f.dir.path() / "empty").string();
  EXPECT_EQ(attempt(nothing), "claude is not installed on this computer");

  AgentToolContext no_node = f.ctx;
  no_node.search_path = (f.dir.path() / "bin").string();
  // A node that exists only as a folder does not count as the tool.
  std::filesystem::create_directories(f.dir.path() / "bin" / "node");  // a folder is no tool
  EXPECT_EQ(attempt(no_node), "node is not installed on this computer");

  AgentToolContext no_server = f.ctx;
  // Without ZDX_MCP_SERVER the script is looked for at mcp/server.mjs under resource_dir, and the
  // launch succeeds once that file exists.
  no_server.base_env = {"HOME=/h"};
  no_server.resource_dir = f.dir.path() / "resources";
  EXPECT_EQ(attempt(no_server), "the Zarn MCP server is not built — run `npm run build:mcp`");
  make_file(f.dir.path() / "resources" / "mcp" / "server.mjs");
  EXPECT_EQ(mcp_server_script(no_server), f.dir.path() / "resources" / "mcp" / "server.mjs");
  // An empty result means claude_command returned without throwing.
  EXPECT_EQ(attempt(no_server), "");

  // An account without an id is refused.
  EXPECT_EQ(attempt(f.ctx, json::object(), {{"provider", "claude"}}), "account without id");
  // A lone dot, two dots, a slash or a backslash is refused for an agent id and for an account id
  // alike, and the exists check after the loop shows that ../x made no folder.
  for (const char* bad : {"..", ".", "a/b", "../x", "x\\y"}) {
    EXPECT_EQ(attempt(f.ctx, {{"id", bad}}), "that id cannot be used as a folder name") << bad;
    EXPECT_EQ(attempt(f.ctx, agent, {{"id", bad}}), "that id cannot be used as a folder name")
        << bad;
  }
  EXPECT_FALSE(std::filesystem::exists(f.ctx.data_dir / "x"));

  // A data directory that cannot be created gives the system's text.
  make_file(f.dir.path() / "file");
  AgentToolContext blocked = f.ctx;
  blocked.data_dir = f.dir.path() / "file" / "data";
  // A plain file blocks the path, so creating the data folder fails and its system message is
  // passed on unchanged.
  EXPECT_EQ(attempt(blocked), "Not a directory");
}

}  // namespace
}  // namespace zarn
