/*
 * Tests decide_proposal. A table of cases from tests/cases/decide_proposal.json runs on the
 * imported fixture workspace, and for each case the test checks the event count, the error or
 * result, and a whole-workspace diff. Direct tests cover repeated decisions, the date stamped on
 * completion, risk ids from risks_from_proposal, and the fields that filter_commitment_patch
 * keeps.
 */
#include <gtest/gtest.h>

#include "commands/decide_proposal.h"
#include "records/workspace_fixture.h"
#include "store/records.h"
#include "support/time_text.h"

namespace zarn {
namespace {

using testing::call;
using testing::match_problem;
using testing::TestApp;

// Keeps only ASCII letters and digits. For example, "2025-06-28T14:03:05+02:00" gives
// "20250628T1403050200", which is the stem expected in a risk id.
std::string letters_and_digits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out.push_back(c);
  return out;
}

// Each case starts from the fixture workspace, runs its setup calls and
// trigger, decides one proposal through the dispatcher and compares the
// whole workspace before and after.
TEST(DecideProposal, CaseFile) {
  json cases = testing::read_json_file(testing::source_file("tests/cases/decide_proposal.json"));
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["name"].get<std::string>());
    TestApp t;
    testing::import_fixture(t.app, "workspace.json");
    // Setup steps are [command, args] pairs run through the dispatcher, and each must succeed.
    for (const auto& step : c.value("setup", json::array())) {
      auto r = call(t.app, step[0].get<std::string>(), step[1]);
      ASSERT_TRUE(r.ok) << r.error;
    }
    // An optional trigger is installed on the store connection, so a case can make a write fail
    // partway through.
    if (c.contains("trigger")) {
      std::string sql = c["trigger"].get<std::string>();
      t.app.store->locked([&](Connection& conn) { conn.exec(sql.c_str()); });
    }
    // The snapshot is taken and the events are cleared after setup, so the diff and the count
    // cover only the decision.
    json before = testing::workspace_of(t.app);
    t.events.clear();

    auto result = call(t.app, "decide_proposal", c["call"]);
    EXPECT_EQ(t.events.count(), c["events"].get<int>());
    if (c.contains("error")) {
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.error, c["error"].get<std::string>());
    } else {
      ASSERT_TRUE(result.ok) << result.error;
    }

    // Removes the trigger named fail if the case installed one, before the workspace is read
    // again.
    t.app.store->locked([](Connection& conn) { conn.exec("DROP TRIGGER IF EXISTS fail"); });
    json after = testing::workspace_of(t.app);
    json diff = testing::workspace_diff(before, after);
    // match_problem returns an empty text when the diff fits the case's expected pattern, and
    // otherwise describes the mismatch.
    EXPECT_EQ(match_problem(c["diff"], diff), "") << diff.dump(1);

    if (result.ok) {
      // The answer is the proposal as stored, whatever the action did later.
      std::string id = c["call"]["id"].get<std::string>();
      json stored;
      for (const auto& p : after["proposals"])
        if (p["id"] == id) stored = p;
      EXPECT_EQ(result.value, stored);
    }
    // A filed risk's id carries the letters and digits of its creation time.
    if (diff.contains("added") && diff["added"].contains("risks"))
      for (const auto& risk : diff["added"]["risks"]) {
        std::string id = risk["id"].get<std::string>();
        std::string stem = "rk-" + letters_and_digits(risk["createdAt"].get<std::string>()) + "-";
        // rfind with position 0 succeeds only when the id starts with the stem.
        EXPECT_EQ(id.rfind(stem, 0), 0u) << id;
      }
  }
}

// After the first approval, approving or skipping again returns the first answer and changes
// nothing.
TEST(DecideProposal, SecondDecisionAppliesNothing) {
  TestApp t;
  testing::import_fixture(t.app, "workspace.json");
  auto first = call(t.app, "decide_proposal", {{"id", "p-risks"}, {"approve", true}});
  ASSERT_TRUE(first.ok) << first.error;
  json after_first = testing::workspace_of(t.app);
  t.events.clear();

  for (bool approve : {true, false}) {
    auto again = call(t.app, "decide_proposal", {{"id", "p-risks"}, {"approve", approve}});
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.value, first.value);
  }
  EXPECT_EQ(t.events.count(), 0);
  EXPECT_EQ(testing::workspace_diff(after_first, testing::workspace_of(t.app)), json::object());
  EXPECT_EQ(after_first["risks"].size(), 3u);  // the fixture's one and two new ones
}

// Completing through a card stamps the day of approval, as the commitments
// screen does; the patch's own done fields never pass the filter.
TEST(DecideProposal, CompletingStampsTheDayOfApproval) {
  TestApp t;
  testing::import_fixture(t.app, "workspace.json");
  // Local time is read before and after the call, so the check holds even if the call crosses
  // midnight.
  std::string before = local_now_text();
  auto r = call(t.app, "decide_proposal", {{"id", "p-commit"}, {"approve", true}});
  ASSERT_TRUE(r.ok) << r.error;
  std::string after = local_now_text();
  json c2 = *get_doc(*t.app.store, kCommitments, "c-2");
  ASSERT_TRUE(c2["doneDate"].is_string());
  std::string date = c2["doneDate"].get<std::string>();
  EXPECT_TRUE(date == before.substr(0, 10) || date == after.substr(0, 10)) << date;
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The label is the month's short name and the day without a leading zero, so "2026-03-03" gives
  // "Mar 3".
  std::string label = std::string(kMonths[std::stoi(date.substr(5, 2)) - 1]) + " " +
                      std::to_string(std::stoi(date.substr(8, 2)));
  EXPECT_EQ(c2["done"], label);
  // The patch that only named done fields changed nothing.
  json c1 = *get_doc(*t.app.store, kCommitments, "c-1");
  EXPECT_FALSE(c1.contains("done"));
  EXPECT_FALSE(c1.contains("doneDate"));
}

TEST(DecideProposal, RisksFromProposalCompactTime) {
  json proposal = {{"payload", {{"risks", json::array({{{"title", "a"}}, {{"title", "b"}}})}}}};
  // The compact time keeps only letters and digits, and each risk's index is appended, giving -0
  // and -1.
  auto risks = risks_from_proposal(proposal, "2025-06-28T14:03:05+02:00");
  ASSERT_EQ(risks.size(), 2u);
  EXPECT_EQ(risks[0]["id"], "rk-20250628T1403050200-0");
  EXPECT_EQ(risks[1]["id"], "rk-20250628T1403050200-1");
  EXPECT_FALSE(risks[0].contains("sort"));
  // Fraction digits join the compact time.
  EXPECT_EQ(risks_from_proposal(proposal, "2025-06-28T14:03:05.512-03:30")[0]["id"],
            "rk-20250628T1403055120330-0");
  // A payload that is not an object gives no risks.
  EXPECT_TRUE(risks_from_proposal({{"payload", "x"}}, "t").empty());
}

TEST(DecideProposal, CommitmentPatchFilter) {
  json patch = {{"status", "completed"},
                {"kind", "Commitment"},
                {"owner", nullptr},
                {"text", "t"},
                {"due", "Fri"},
                {"dueDate", "2026-03-06"},
                {"since", "Mar 2"},
                {"snoozedUntil", "2026-03-04"},
                {"id", "c-9"},
                {"co", "other"},
                {"coveredBy", {{"eventId", "e"}}},
                {"done", "Mar 3"},
                {"doneDate", "2026-03-03"}};
  json filtered = filter_commitment_patch(patch);
  // The patch has 13 fields; the 5 named below are dropped and 8 are kept.
  EXPECT_EQ(filtered.size(), 8u);
  for (const char* dropped : {"id", "co", "coveredBy", "done", "doneDate"})
    EXPECT_FALSE(filtered.contains(dropped)) << dropped;
  EXPECT_EQ(filtered["owner"], nullptr);  // null values are kept, not dropped
  // A patch that is not an object filters to an empty object.
  EXPECT_EQ(filter_commitment_patch(json::array()), json::object());
}

}  // namespace
}  // namespace zarn
