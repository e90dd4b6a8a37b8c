// A wall clock that jumps (an NTP step, a clock set by hand) changes none of
// the runtime's limits, and leaves no daily agent waiting for the clock.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "agents/headless_session.h"
#include "agents/run_fixture.h"
#include "support/time_text.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::find_by_id;
using testing::HeadlessSession;
using testing::source_path;
using testing::TempDir;

// A host whose wall clock lies `shift` seconds off, as written in a file it
// reads at every reading of the clock; the fake agent tool plays the scenarios.
struct ShiftedHost {
  TempDir d;
  std::unique_ptr<HeadlessSession> host;

  ShiftedHost(const std::map<std::string, json>& scenarios, const std::string& timings,
              std::vector<std::string> extra_env = {}, long long shift = 0) {
    std::filesystem::create_directories(d.path() / "fake" / "scenarios");
    for (const auto& [agent, scenario] : scenarios)
      std::ofstream(d.path() / "fake" / "scenarios" / (agent + ".json")) << scenario.dump();
    set_shift(shift);
    std::vector<std::string> env = {
        "ZDX_HOME=" + (d.path() / "data").string(),
        "HOME=" + d.path().string(),
        "TZ=UTC",
        "PATH=" + source_path("tests/fakes/bin").string() + ":/usr/bin:/bin",
        "ZDX_TEST_LOGIN_SHELL=/nonexistent",
        "ZDX_TEST_TIMINGS=" + timings,
        "ZDX_MCP_SERVER=" + source_path("tests/fakes/mcp-stub.mjs").string(),
        "FAKE_AGENT_HOME=" + (d.path() / "fake").string(),
        std::string("LD_PRELOAD=") + ZARN_CLOCK_SHIFT_LIB,
        "ZARN_CLOCK_SHIFT_FILE=" + (d.path() / "shift").string(),
        "ASAN_OPTIONS=verify_asan_link_order=0"};
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    host = std::make_unique<HeadlessSession>(env);
    EXPECT_TRUE(host->call(
        "put_doc",
        {{"collection", "ai_accounts"},
         {"doc", {{"id", "ai-1"}, {"provider", "claude"}, {"status", "connected"}}}})["ok"]);
  }
  void set_shift(long long seconds) {
    std::ofstream(d.path() / "shift.new") << seconds << "\n";
    std::filesystem::rename(d.path() / "shift.new", d.path() / "shift");
  }
  void add_agent(const std::string& id, const std::string& base,
                 const json& extra = json::object()) {
    json doc = {{"id", id}, {"name", id}, {"base", base}, {"accountId", "ai-1"}};
    doc.update(extra);
    EXPECT_TRUE(host->call("put_doc", {{"collection", "agents"}, {"doc", doc}})["ok"]);
  }
};

json heartbeat_then(const std::string& answer) {
  return {{"turns",
           {{{{"heartbeat", {{"every_ms", 100}, {"for_ms", 3000}}}},
             {{"result", {{"subtype", "success"}, {"is_error", false}, {"result", answer}}}}}}}};
}

// Silence is measured on a clock that does not jump: a step forward stops no
// healthy run or chat, a step back does not keep a silent run alive.
TEST(ClockSteps, SilenceIsMeasuredOnAClockThatDoesNotJump) {
  struct Case {
    const char* name;
    long long shift;
    json scenario;
    bool chat;
    std::string expect;  // the run's summary, or the chat's reply
  } cases[] = {
      {"forward, a healthy run", 300, heartbeat_then("Done."), false, "Done."},
      {"forward, the chat", 300, heartbeat_then("Hi."), true, "Hi."},
      {"back, a silent run",
       -3600,
       {{"turns", {{{{"sleep_ms", 600000}}}}}},
       false,
       "Stopped: no progress for 6 minutes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string agent = c.chat ? "quenby" : "worker";
    ShiftedHost h({{agent, c.scenario}}, "watchdog_ms=50,silence_ms=2000,limit_ms=600000",
                  {"ZDX_TEST_HOLD_SCHEDULER=1"});
    h.add_agent(agent, c.chat ? "coordinator" : "blank");
    json started = c.chat ? h.host->call("send_to_quenby", {{"text", "hello"}})
                          : h.host->call("run_agent", {{"id", agent}});
    ASSERT_TRUE(started["ok"]) << started;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    h.set_shift(c.shift);
    std::string outcome;
    EXPECT_TRUE(eventually(
        [&] {
          json state = h.host->state();
          if (c.chat) {
            for (const auto& m : state["messages"])
              if (m.value("from", "") == "quenby") outcome = m.value("text", "");
          } else if (json run = find_by_id(state["runs"], started["value"]);
                     run.value("status", "") != "running") {
            outcome = run.value("summary", "");
          }
          return !outcome.empty();
        },
        std::chrono::seconds(20)));
    EXPECT_EQ(outcome, c.expect);
  }
}

// After a clock that went back, a daily agent's last run lies ahead of now;
// its slot still runs when it comes, as its label says.
TEST(ClockSteps, ADailySlotRunsAfterTheClockWentBack) {
  const long long real_now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
  const long long slot = real_now / 86400 * 86400 + 12 * 3600;  // today's 12:00 UTC
  const long long host_now = slot - 10;
  ShiftedHost h({}, "watchdog_ms=50", {"ZDX_TEST_HOLD_SCHEDULER=0", "ZDX_TEST_SCHEDULER_MS=100"},
                host_now - real_now);
  // Its last run was written while the clock stood a day ahead.
  h.add_agent("daily", "blank",
              {{"config", {{"schedule", {{"12:00", true}}}}},
               {"lastRunAt", format_time_text(host_now + 86400, 0, 0)}});
  json run;
  ASSERT_TRUE(eventually(
      [&] {
        json state = h.host->state();
        for (const auto& r : state["runs"])
          if (r.value("agentId", "") == "daily") run = r;
        return run.is_object();
      },
      std::chrono::seconds(40)))
      << find_by_id(h.host->state()["agents"], "daily");
  EXPECT_EQ(run.value("reason", ""), "the schedule");
}

}  // namespace
}  // namespace zarn
