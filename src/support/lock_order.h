#pragma once
// The order in which the mutexes that nest are taken, stated once: a thread
// that holds one of them takes only ones later in the list. Debug builds
// check every take against the ranks the thread holds and stop at the first
// take out of order, so a possible deadlock shows on any run, not only on
// the unlucky one; release builds compile the check away.
#include <mutex>

namespace zarn {

enum class LockRank : int {
  SupervisorRuns = 1,  // AgentSupervisor::runs_mutex: the live runs
  Quenby,              // AgentSupervisor::quenby_mutex: the chat's session slot
  QuenbyChild,         // QuenbyChild::mutex: kills and exit checks of the chat's process
  RunChild,            // RunningRun::child_mutex: exit checks, kills, the final wait
  RunStop,             // RunningRun::stop_mutex: the first stop reason
  Store,               // WorkspaceStore's connection (taken inside the runtime's locks)
  ChildProcess,        // ChildProcess::mutex_: reaping against a kill of a reused pid
  SpawnedChildren,     // the children spawned and not yet reaped
};
// Every other mutex is a leaf: nothing is taken while it is held.

// The check itself, a plain thread-local list of held ranks so that any
// build can test it. take() notes the rank and answers true when it comes
// after every rank the thread holds; otherwise it notes nothing and answers
// false. release() forgets one hold of the rank, in any order.
namespace lock_order {
bool take(LockRank rank);
void release(LockRank rank);
// Writes which rank came out of order and ends the process.
[[noreturn]] void out_of_order(LockRank rank);
}  // namespace lock_order

// A mutex with its place in the order; used like std::mutex.
class RankedMutex {
 public:
  explicit RankedMutex(LockRank rank) : rank_(rank) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;
  void lock() {
#ifndef NDEBUG
    if (!lock_order::take(rank_)) lock_order::out_of_order(rank_);
#endif
    mutex_.lock();
  }
  void unlock() {
    mutex_.unlock();
#ifndef NDEBUG
    lock_order::release(rank_);
#endif
  }

 private:
  std::mutex mutex_;
  LockRank rank_;
};

}  // namespace zarn
