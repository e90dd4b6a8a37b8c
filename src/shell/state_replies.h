#pragma once
// How the page's workspace loads travel: each answer names only what changed
// since the answer the page holds, so unchanged documents are neither copied
// nor parsed again, and the page keeps them as the same objects.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "commands/document_commands.h"
#include "runtime/app_state.h"
#include "store/change_counts.h"

namespace zarn::shell {

// The last workspace sent to the page, and the answer to its next load.
class StateReplies {
 public:
  // The reply text for a load by a page that holds answer `held` (none on a
  // fresh page). `seen` is the newest change announcement made before the
  // workspace was read. With a part, the answer is that part, whole, naming the
  // collections it holds only some or none of as pending; its generation is
  // kPartGeneration, which no answer takes as its base. A workspace opening for
  // the first time (no recorded inbox) is answered whole. Throws as get_state
  // does; the held answer then stays. Any thread.
  std::string answer(AppState& app, std::optional<std::uint64_t> held, std::uint64_t seen,
                     const commands::StatePart* part = nullptr);

  // Reads the workspace as the first whole answer would, unless an answer came
  // first, so that answer takes what nobody wrote since from it instead of
  // reading and checking every stored text then. Any thread; throws as get_state does.
  void read_ahead(AppState& app);

  static constexpr std::uint64_t kPartGeneration = 0;

  struct Snapshot {
    std::vector<std::pair<std::string, std::vector<std::string>>> collections;
    std::map<std::string, std::string> settings;
    std::string running;
    // Collections held in part or not at all (an answer of a part).
    std::set<std::string> pending;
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
  // Fills next.placed (and their ids) for the written collections whose few written documents it
  // can place.
  std::string answer_part(AppState& app, const commands::StatePart& part, std::uint64_t seen);
  void place_written_docs(AppState& app, const ChangeCounts& counts,
                          const std::set<std::string>& written, Snapshot& next);

  std::mutex mutex_;  // the read-ahead runs beside the page's loads
  std::uint64_t generation_ = 0;
  // The last answer, or the read-ahead's snapshot before the first.
  Snapshot last_;
  // The write counts read before the workspace of last_ was read; none before it.
  std::optional<ChangeCounts> counts_;
};

// Answers a load through `reply`: StateReplies::answer's text, or the sentence
// the user is shown of its failure (the held answer then stays).
void answer_load(StateReplies& replies, AppState& app, std::optional<std::uint64_t> held,
                 std::uint64_t seen, ReplyToken&& reply, const commands::StatePart* part = nullptr);

// The part a load asks for: {"later": [collections it leaves out], "events_from",
// "events_to": days}; none when it asks for no part. Names that are no
// collection and days not written YYYY-MM-DD are ignored.
std::optional<commands::StatePart> state_part_of(const json& asked);

// The reply text: the parts of `next` that differ from `base` (everything when
// there is no base). Exposed for tests.
std::string encode_state_reply(const StateReplies::Snapshot& next,
                               const StateReplies::Snapshot* base, std::uint64_t generation,
                               std::optional<std::uint64_t> base_generation, std::uint64_t seen);

}  // namespace zarn::shell
