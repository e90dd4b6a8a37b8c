/*
 * Tests the scheduler pass, schedule slots and local-time parsing over a real SQLite store.
 * PassWorld wires SchedulerHooks to plain state: each start is recorded as an [id, reason] pair
 * and can fail per id, is_running reads a set, and repair returns a preset count. Case-file times
 * are written "@D HH:MM" and with_times turns them into local time texts, counted from Monday 1
 * June 2026, before the agents are stored. A KnownAgents carried from pass to pass lets later
 * passes skip agents that did not change. The Madrid fixture checks hours that a clock change
 * skips or repeats.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <regex>
#include <set>

#include "records/workspace_fixture.h"
#include "scheduler/schedule_slots.h"
#include "scheduler/scheduler_pass.h"
#include "store/collections.h"
#include "store/records.h"
#include "support/time_text.h"

namespace zarn {
namespace {

using testing::RecordingSink;
using testing::TempDir;

// Monday 1 June 2026, local time, shifted by whole days.
std::int64_t local_ms(int day_offset, int hour, int minute, int second = 0) {
  tm parts{};
  parts.tm_year = 2026 - 1900;
  // Months are zero-based, so 5 is June, and tm_isdst -1 lets mktime pick summer or winter time;
  // mktime also carries day overflow, so a day_offset of -1 gives 31 May.
  parts.tm_mon = 5;
  parts.tm_mday = 1 + day_offset;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return static_cast<std::int64_t>(mktime(&parts)) * 1000;
}

std::string local_text(std::int64_t ms) {
  // Splits milliseconds into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  return local_time_text(ts);
}

// "@D HH:MM[:SS]": that local time D days after the base Monday.
std::optional<std::int64_t> at_time(const std::string& text) {
  // "@-1 18:05" means 18:05:00 on the day before the base Monday; the seconds part is optional and
  // defaults to 0.
  static const std::regex form(R"(^@(-?\d+) (\d\d):(\d\d)(?::(\d\d))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  return local_ms(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),
                  m[4].matched ? std::stoi(m[4]) : 0);
}

json with_times(const json& value) {
  // Only strings in the "@D HH:MM" form change; any other text is kept as it is.
  if (value.is_string()) {
    auto at = at_time(value.get<std::string>());
    return at ? json(local_text(*at)) : value;
  }
  if (value.is_object() || value.is_array()) {
    json out = value;
    // Recurses into every value of objects and arrays, so times nested in schedules or configs are
    // converted too.
    for (auto it = out.begin(); it != out.end(); ++it) *it = with_times(*it);
    return out;
  }
  return value;
}

// A pass over a real database with a recording start function.
struct PassWorld {
  TempDir dir;
  // Members initialise in declaration order, so dir exists before the store opens its file inside
  // it.
  StorePtr store = WorkspaceStore::open(dir.path() / "zdx.sqlite3");
  RecordingSink events;
  std::set<std::string> running;
  json start_errors = json::object();
  int repaired = 0;
  std::vector<json> starts;

  SchedulerHooks hooks() {
    SchedulerHooks h;
    h.is_running = [this](const std::string& id) { return running.count(id) > 0; };
    h.start = [this](const std::string& id,
                     const std::string& reason) -> std::optional<std::string> {
      starts.push_back(json::array({id, reason}));
      // Text stored for this id in startErrors is returned as the start's error; no entry means
      // the start succeeded.
      if (auto error = opt_text(start_errors, id)) return error;
      return std::nullopt;
    };
    // Tests give the effective schedule on the document itself.
    h.schedule_of = [](const json& agent) { return agent.value("schedule", json()); };
    h.repair = [this](std::int64_t age) {
      // Every pass in these tests must ask for repair with an age of 60.
      EXPECT_EQ(age, 60);
      return repaired;
    };
    return h;
  }
};

// Agents without a text id are skipped, so rows stored raw by put_agent never appear here.
std::map<std::string, json> agents_by_id(WorkspaceStore& store) {
  std::map<std::string, json> out;
  for (const auto& doc : list_docs(store, kAgents))
    if (auto id = opt_text(doc, "id")) out[*id] = doc;
  return out;
}

json changed_keys(const json& before, const json& after) {
  json keys = json::object();
  for (auto it = after.begin(); it != after.end(); ++it)
    if (!before.contains(it.key()) || before[it.key()] != it.value()) keys[it.key()] = it.value();
  for (auto it = before.begin(); it != before.end(); ++it)
    if (!after.contains(it.key())) keys[it.key()] = "<absent>";
  return keys;
}

// Documents without a text id come from other programs: stored as a raw row.
void put_agent(WorkspaceStore& store, const json& agent) {
  if (opt_text(agent, "id")) return put_doc_row(store, kAgents, agent);
  store.locked([&](Connection& c) {
    auto q = c.prepare(
        "INSERT INTO docs (collection, id, json, sort, updated_at) "
        "VALUES ('agents', ?1, ?2, 0, 't')");
    // The row id is built from the whole document, so each distinct agent gets its own primary
    // key.
    q.bind_text(1, "row-" + dump(agent));
    q.bind_text(2, dump(agent));
    q.step();
  });
}

TEST(SchedulerPassTime, CasesFromTheTable) {
  json cases =
      testing::read_json_file(testing::source_file("tests/scheduler/cases/scheduler_pass.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    PassWorld world;
    // with_times runs over the whole agents array before anything is stored.
    for (const auto& agent : with_times(c["agents"])) put_agent(*world.store, agent);
    for (const auto& request : c.value("requests", json::array()))
      put_doc_row(*world.store, kRequests, request);
    for (const auto& id : c.value("running", json::array()))
      world.running.insert(id.get<std::string>());
    world.start_errors = c.value("startErrors", json::object());
    world.repaired = c.value("repaired", 0);
    auto before = agents_by_id(*world.store);
    auto now = at_time(c["now"].get<std::string>());
    ASSERT_TRUE(now);

    KnownAgents known;  // carried into the second pass, as the scheduler's loop does
    bool changed = scheduler_pass(*world.store, world.events, world.hooks(), *now, known);

    // Starts are compared in the order the pass made them.
    EXPECT_EQ(json(world.starts), c["starts"]);
    EXPECT_EQ(changed, c["event"].get<bool>());
    // A pass that reports a change sends exactly one event; one that reports none sends no event.
    EXPECT_EQ(world.events.count(), changed ? 1 : 0);
    json changes = json::object();
    for (const auto& [id, doc] : agents_by_id(*world.store)) {
      // An agent missing before gets a null entry from the map, so every one of its keys counts as
      // changed.
      json keys = changed_keys(before[id], doc);
      if (!keys.empty()) changes[id] = keys;
    }
    EXPECT_EQ(changes, c["changed"]);
    if (c.contains("requestsLeft")) {
      EXPECT_EQ(list_docs(*world.store, kRequests).size(), c["requestsLeft"].get<size_t>());
    }

    if (c.contains("secondPassStarts")) {
      world.starts.clear();
      // Ten seconds later with the same known, so this pass sees what the first one wrote.
      scheduler_pass(*world.store, world.events, world.hooks(), *now + 10000, known);
      EXPECT_EQ(json(world.starts), c["secondPassStarts"]);
    }
  }
}

// Passes that follow one another configure an agent again only when its
// record changed, and then act on the change: a new account written by
// another connection (the tool server), a new schedule in its config.
TEST(SchedulerPassTime, LaterPassesConfigureOnlyChangedAgentsAndSeeTheirChanges) {
  PassWorld world;
  int configured = 0;
  SchedulerHooks hooks = world.hooks();
  // Each call counts as configuring an agent, which is what the test measures.
  hooks.schedule_of = [&](const json& agent) {
    ++configured;
    return agent.value("config", json::object()).value("schedule", json());
  };
  json slot6 = {{"06:00", true}};
  // At 05:59 Monday the latest due 06:00 slot is Sunday's; a last ran Sunday at 18:05, after it,
  // so a is not started.
  put_doc_row(*world.store, kAgents,
              {{"id", "a"},
               {"accountId", "acc"},
               {"config", {{"schedule", slot6}}},
               {"lastRunAt", local_text(local_ms(-1, 18, 5))}});
  // b's last run precedes Sunday's 06:00, yet b is not started until another connection gives it
  // an accountId.
  put_doc_row(*world.store, kAgents,
              {{"id", "b"},
               {"config", {{"schedule", slot6}}},
               {"lastRunAt", local_text(local_ms(-3, 9, 0))}});
  KnownAgents known;
  std::int64_t now = local_ms(0, 5, 59);
  scheduler_pass(*world.store, world.events, hooks, now, known);  // writes both labels
  scheduler_pass(*world.store, world.events, hooks, now + 10000, known);
  EXPECT_TRUE(world.starts.empty());
  int settled = configured;
  scheduler_pass(*world.store, world.events, hooks, now + 20000, known);
  // Both passes after the first see the same records, so neither may call schedule_of again.
  EXPECT_EQ(configured, settled) << "unchanged agents are not configured again";

  sqlite3* other = nullptr;
  // A second connection writes past the store, as another process would.
  ASSERT_EQ(sqlite3_open((world.dir.path() / "zdx.sqlite3").c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other,
                         "UPDATE docs SET json = json_set(json, '$.accountId', 'acc') "
                         "WHERE collection = 'agents' AND id = 'b'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  // With a 05:00 slot, the latest due slot at 05:59:30 is today's 05:00, which is after a's last
  // run, so a starts.
  patch_doc_merge(*world.store, kAgents, "a", {{"config", {{"schedule", {{"05:00", true}}}}}});
  scheduler_pass(*world.store, world.events, hooks, now + 30000, known);
  EXPECT_EQ(json(world.starts),
            json::parse(R"([["b","the schedule"],["a","the schedule"]])"));  // store order
  // Only the two changed agents are configured again.
  EXPECT_EQ(configured, settled + 2);
}

TEST(SchedulerPassTime, UnreadableRequestsAndAgentsStillLetThePassRun) {
  PassWorld world;
  put_doc_row(*world.store, kAgents, {{"id", "a"}, {"next", "Not scheduled"}});
  world.repaired = 1;
  // Another program's rows that are not JSON objects at all.
  world.store->locked([](Connection& c) {
    c.exec(
        "INSERT INTO docs (collection, id, json, sort, updated_at) VALUES "
        "('requests', 'odd', '[1,2]', 0, 't'), ('agents', 'odd', '\"text\"', 0, 't')");
  });
  // With repaired set to 1, the pass must still report a change.
  EXPECT_TRUE(scheduler_pass(*world.store, world.events, world.hooks(), local_ms(0, 14, 0)));
  EXPECT_TRUE(world.starts.empty());
  EXPECT_EQ(agents_by_id(*world.store)["a"]["next"], "Not scheduled");
}

TEST(SchedulerSlotsTime, SlotsAndDueSlots) {
  auto slots = schedule_slots(json::parse(
      R"({"18:00": true, "06:00": true, "On change": true, "06:00x": true, "12:00": false, "00:00": true})"));
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].hour, 0);
  EXPECT_EQ(slots[1].hour, 6);
  EXPECT_EQ(slots[2].hour, 18);
  EXPECT_EQ(latest_due_slot(local_ms(0, 5, 0), slots), local_ms(0, 0, 0));
  EXPECT_EQ(latest_due_slot(local_ms(0, 23, 59), slots), local_ms(0, 18, 0));
  auto morning = schedule_slots(json::parse(R"({"06:00": true})"));
  // Before the day's only slot, the due slot is the previous day's.
  EXPECT_EQ(latest_due_slot(local_ms(0, 5, 59), morning), local_ms(-1, 6, 0));
  // The next slot lies strictly after the given time, so at exactly 06:00 it is the next day's
  // 06:00.
  EXPECT_EQ(next_slot_after(local_ms(0, 6, 0), morning), local_ms(1, 6, 0));
  EXPECT_FALSE(latest_due_slot(local_ms(0, 6, 0), {}));
  EXPECT_FALSE(next_slot_after(local_ms(0, 6, 0), {}));
  // An explicit zone designator is honoured; a number or free text is not accepted as a time.
  EXPECT_EQ(parse_local_time("2026-06-01T10:00:00Z"), std::int64_t{1780308000000});
  EXPECT_FALSE(parse_local_time(json(1780308000000)));
  EXPECT_FALSE(parse_local_time("yesterday"));
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The test texts are all valid times, so the result is read without a check.
std::int64_t text_ms(const char* text) { return *parse_time_text_ms(text); }

// Madrid moves its clocks on 29 March 2026 (02:00 becomes 03:00) and on
// 25 October 2026 (03:00 becomes 02:00 again).
class MadridClockChange : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // The fixture runs only when the process zone is Madrid; otherwise the test is skipped.
    if (zone == nullptr || std::string(zone) != "Europe/Madrid")
      GTEST_SKIP() << "runs under TZ=Europe/Madrid (ctest entry scheduler.madrid)";
  }
};

TEST_F(MadridClockChange, ASkippedSlotIsNeitherDueNorShownThatDay) {
  // 02:30 does not exist on 29 March, so that day has no such slot, while 03:30 falls at +02:00.
  EXPECT_FALSE(slot_datetime({2026, 3, 29}, {2, 30}));
  EXPECT_EQ(slot_datetime({2026, 3, 29}, {3, 30}), text_ms("2026-03-29T03:30:00+02:00"));

  PassWorld world;
  put_doc_row(*world.store, kAgents,
              {{"id", "a"},
               {"accountId", "ai-1"},
               {"schedule", {{"02:30", true}}},
               {"lastRunAt", "2026-03-28T02:35:00+01:00"}});
  EXPECT_TRUE(scheduler_pass(*world.store, world.events, world.hooks(),
                             text_ms("2026-03-29T01:00:00+01:00")));
  // Sunday's 02:30 is skipped, so the label shows Monday's.
  EXPECT_EQ(get_doc(*world.store, kAgents, "a")->at("next"), "Mon 02:30");
  scheduler_pass(*world.store, world.events, world.hooks(), text_ms("2026-03-29T03:10:00+02:00"));
  // At 03:10 Sunday the latest due slot is Saturday's 02:30, and the last run at 02:35 Saturday
  // has already served it.
  EXPECT_TRUE(world.starts.empty()) << "yesterday's 02:30 is the due slot, and it was served";
  scheduler_pass(*world.store, world.events, world.hooks(), text_ms("2026-03-30T02:30:00+02:00"));
  EXPECT_EQ(json(world.starts), json::parse(R"([["a", "the schedule"]])"));
}

TEST_F(MadridClockChange, ARepeatedSlotIsItsEarlierInstantAndRunsOnce) {
  // A repeated local time maps to its first occurrence, at +02:00.
  EXPECT_EQ(slot_datetime({2026, 10, 25}, {2, 30}), text_ms("2026-10-25T02:30:00+02:00"));

  PassWorld world;
  put_doc_row(*world.store, kAgents,
              {{"id", "a"},
               {"accountId", "ai-1"},
               {"schedule", {{"02:30", true}}},
               {"lastRunAt", "2026-10-24T02:35:00+02:00"}});
  scheduler_pass(*world.store, world.events, world.hooks(), text_ms("2026-10-25T02:30:00+02:00"));
  EXPECT_EQ(json(world.starts), json::parse(R"([["a", "the schedule"]])"));
  EXPECT_EQ(get_doc(*world.store, kAgents, "a")->at("next"), "Mon 02:30");

  // The run of the first 02:30; the clock then shows 02:30 a second time.
  world.starts.clear();
  patch_doc_merge(*world.store, kAgents, "a", {{"lastRunAt", "2026-10-25T02:31:00+02:00"}});
  // 02:40 at +01:00 comes after the repeated 02:30, but the due slot is still the first instant,
  // which the 02:31 run has served.
  scheduler_pass(*world.store, world.events, world.hooks(), text_ms("2026-10-25T02:40:00+01:00"));
  EXPECT_TRUE(world.starts.empty());
}

}  // namespace
}  // namespace zarn
