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

#include "commands/dispatcher.h"
#include "runtime/app_state.h"
#include "store/change_counts.h"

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
    // Collections taken from the base with the few documents written since
    // replaced: each place is the index of a kept document in the base, or
    // -(k+1) for the k-th of fresh. Used only against that base.
    struct Placed {
      std::vector<std::int64_t> places;
      std::vector<std::string> fresh;
    };
    std::map<std::string, Placed> placed;
    // Each document's id, in order, for the collections where they are known.
    std::map<std::string, std::vector<std::string>> ids;
  };

 private:
  // Fills next.placed (and their ids) for the written collections whose few written documents it can place.
  void place_written_docs(AppState& app, const ChangeCounts& counts, const std::set<std::string>& written,
                          Snapshot& next);

  std::uint64_t generation_ = 0;
  Snapshot last_;
  // The write counts read before the workspace of last_ was read; none before the first.
  std::optional<ChangeCounts> counts_;
};

// Answers a load through `reply`: StateReplies::answer's text, or the sentence
// the user is shown of its failure (the held answer then stays).
void answer_load(StateReplies& replies, AppState& app, std::optional<std::uint64_t> held, std::uint64_t seen,
                 ReplyToken&& reply);

// The reply text: the parts of `next` that differ from `base` (everything when
// there is no base). Exposed for tests.
std::string encode_state_reply(const StateReplies::Snapshot& next, const StateReplies::Snapshot* base,
                               std::uint64_t generation, std::optional<std::uint64_t> base_generation,
                               std::uint64_t seen);

}  // namespace zarn::shell
