#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "support/lock_order.h"

namespace zarn {
namespace {

using R = LockRank;

// Sequences of takes (+) and releases (-) on one thread, and whether each
// take is allowed. Every case ends with nothing held.
TEST(LockOrder, TakesOnlyLaterRanksThanAnyHeld) {
  struct Step {
    bool take;
    LockRank rank;
    bool allowed = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"in order",
       {{true, R::SupervisorRuns},
        {true, R::RunChild},
        {true, R::Store},
        {false, R::Store},
        {false, R::RunChild},
        {false, R::SupervisorRuns}}},
      {"a skipped rank",
       {{true, R::Quenby}, {true, R::ChildProcess}, {false, R::ChildProcess}, {false, R::Quenby}}},
      {"backwards", {{true, R::RunStop}, {true, R::RunChild, false}, {false, R::RunStop}}},
      {"the same rank twice",
       {{true, R::RunChild}, {true, R::RunChild, false}, {false, R::RunChild}}},
      // Released out of order: what stays held still bounds the next take.
      {"released out of order",
       {{true, R::SupervisorRuns},
        {true, R::RunStop},
        {false, R::SupervisorRuns},
        {true, R::RunChild, false},
        {true, R::Store},
        {false, R::Store},
        {false, R::RunStop}}},
      // Once a lock is let go, an earlier one may be taken again.
      {"taken again after release",
       {{true, R::RunStop},
        {false, R::RunStop},
        {true, R::RunChild},
        {true, R::RunStop},
        {false, R::RunStop},
        {false, R::RunChild}}},
  };
  for (const auto& c : cases) {
    for (const Step& s : c.steps) {
      if (!s.take) {
        lock_order::release(s.rank);
        continue;
      }
      EXPECT_EQ(lock_order::take(s.rank), s.allowed) << c.name << ", rank " << int(s.rank);
    }
    // Nothing is left held: the first rank is allowed again.
    EXPECT_TRUE(lock_order::take(R::SupervisorRuns)) << c.name;
    lock_order::release(R::SupervisorRuns);
  }
}

// Each thread has its own held ranks.
TEST(LockOrder, HeldRanksBelongToTheirThread) {
  ASSERT_TRUE(lock_order::take(R::Store));
  bool other = false;
  std::thread([&] {
    other = lock_order::take(R::SupervisorRuns);
    lock_order::release(R::SupervisorRuns);
  }).join();
  lock_order::release(R::Store);
  EXPECT_TRUE(other);
}

#ifndef NDEBUG
// Debug builds stop at a take out of order, before it can deadlock.
TEST(LockOrderDeathTest, RankedMutexStopsOnATakeOutOfOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RankedMutex inner(R::RunStop), outer(R::RunChild);
  {
    std::lock_guard<RankedMutex> a(outer);
    std::lock_guard<RankedMutex> b(inner);
  }
  EXPECT_DEATH(
      {
        std::lock_guard<RankedMutex> b(inner);
        std::lock_guard<RankedMutex> a(outer);
      },
      "lock rank 4 taken out of order");
}
#endif

}  // namespace
}  // namespace zarn
