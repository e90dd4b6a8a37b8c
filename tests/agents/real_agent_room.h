#pragma once
// The set-up every run of the real agent tool shares: a data folder with one
// connected account whose tool talks to the loopback model stand-in, and a
// headless host whose PATH finds the installed tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_session.h"
#include "support/test_support.h"

namespace zarn::testing {

struct RealAgentRoom {
  TempDir dir;
  std::filesystem::path data = dir.path() / "data";
  std::filesystem::path account = data / "accounts" / "ai-1";
  std::filesystem::path home = dir.path() / "home";

  RealAgentRoom() {
    std::filesystem::create_directories(account);
    std::filesystem::create_directories(home);
  }

  // Points the account's tool at the stand-in listening on the port.
  void use_model(int port) const {
    std::ofstream(account / "settings.json") << json{
        {"env",
         {{"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + std::to_string(port)},
          {"ANTHROPIC_API_KEY", "test"}}}}.dump();
  }

  // A stdio tool server in the account's own configuration, which the tool
  // starts beside ours: the stub serving the given tools, logging to the file.
  void add_account_server(const std::string& name, const std::string& tools,
                          const std::filesystem::path& log) const {
    std::ofstream(account / ".claude.json") << json{
        {"mcpServers",
         {{name,
           {{"type", "stdio"},
            {"command", "/usr/bin/node"},
            {"args",
             {(std::filesystem::path(ZARN_SOURCE_DIR) / "tests/fakes/mcp-stub.mjs").string(),
              "--tools", tools}},
            {"env",
             {{"MCP_STUB_LOG", log.string()}}}}}}}}.dump();
  }

  // The host's environment: no login shell, no traffic beyond the stand-in.
  std::vector<std::string> host_env(const std::string& tools,
                                    std::vector<std::string> extra = {}) const {
    std::vector<std::string> env = {"ZDX_HOME=" + data.string(),
                                    "HOME=" + home.string(),
                                    "PATH=" + tools + ":/usr/bin:/bin",
                                    "ZDX_TEST_LOGIN_SHELL=/nonexistent",
                                    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1",
                                    "DISABLE_AUTOUPDATER=1",
                                    "CLAUDE_CODE_MAX_RETRIES=0"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }
};

// A model turn's tool use, as the stand-in replays it.
inline json tool_use(const std::string& name, json input) {
  return {{"tool_use", {{"name", name}, {"input", std::move(input)}}}};
}

inline void put_connected_account(HeadlessSession& host) {
  ASSERT_TRUE(host.call("put_doc", {{"collection", "ai_accounts"},
                                    {"doc",
                                     {{"id", "ai-1"},
                                      {"provider", "claude"},
                                      {"label", "Claude"},
                                      {"status", "connected"}}}})["ok"]);
}

inline void put_agent(HeadlessSession& host, const std::string& id, const std::string& name,
                      const std::string& base) {
  ASSERT_TRUE(host.call("put_doc", {{"collection", "agents"},
                                    {"doc",
                                     {{"id", id},
                                      {"name", name},
                                      {"base", base},
                                      {"accountId", "ai-1"},
                                      {"status", "running"}}}})["ok"]);
}

// The state once no run is going and no agent is busy; null when the limit passed first.
inline json state_after_runs(HeadlessSession& host, std::chrono::milliseconds limit) {
  json state;
  bool ended = eventually(
      [&] {
        state = host.state();
        return state["running"].empty() && run_ended(state);
      },
      limit);
  return ended ? state : json();
}

}  // namespace zarn::testing
