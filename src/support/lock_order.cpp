// The debug check of the lock order: the ranks each thread holds.
#include "support/lock_order.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zarn::lock_order {

namespace {
thread_local std::vector<LockRank> held;
}

bool take(LockRank rank) {
  for (LockRank h : held)
    if (h >= rank) return false;
  held.push_back(rank);
  return true;
}

void release(LockRank rank) {
  auto it = std::find(held.rbegin(), held.rend(), rank);
  if (it != held.rend()) held.erase(std::next(it).base());
}

void out_of_order(LockRank rank) {
  std::fprintf(stderr, "zarn: lock rank %d taken out of order\n", static_cast<int>(rank));
  std::abort();
}

}  // namespace zarn::lock_order
