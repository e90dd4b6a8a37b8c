#pragma once
// How the page's workspace loads travel: each answer names only what changed
// since the answer the page holds, so unchanged documents are neither copied
// nor parsed again, and the page keeps them as the same objects.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "runtime/app_state.h"

namespace zarn::shell {

// The last workspace sent to the page, and the answer to its next load.
class StateReplies {
 public:
  // The reply text for a load by a page that holds answer `held` (none on a
  // fresh page). `seen` is the newest change announcement made before the
  // workspace was read. Throws as get_state does; the held answer then stays.
  std::string answer(AppState& app, std::optional<std::uint64_t> held, std::uint64_t seen);

  struct Snapshot {
    std::vector<std::pair<std::string, std::vector<std::string>>> collections;
    std::map<std::string, std::string> settings;
    std::string running;
    // Collections known to be as in the base without comparing (not read again).
    std::set<std::string> unchanged;
  };

 private:
  // The collections written through the store's connection since the last
  // look; none when another connection committed meanwhile or at the first look.
  std::optional<std::set<std::string>> take_written(WorkspaceStore& store);

  std::uint64_t generation_ = 0;
  Snapshot last_;
  std::string written_table_;
  std::int64_t data_version_ = 0;
};

// The reply text: the parts of `next` that differ from `base` (everything when
// there is no base). Exposed for tests.
std::string encode_state_reply(const StateReplies::Snapshot& next, const StateReplies::Snapshot* base,
                               std::uint64_t generation, std::optional<std::uint64_t> base_generation,
                               std::uint64_t seen);

}  // namespace zarn::shell
