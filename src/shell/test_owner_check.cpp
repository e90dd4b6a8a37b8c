// Test builds: device-owner prompts answered from ZDX_TEST_OWNER_CHECK.
#include "shell/test_owner_check.h"

#ifdef ZARN_TEST_BUILD
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "lock/owner_check.h"
#include "shell/test_knobs.h"
#endif

namespace zarn::shell {

#ifdef ZARN_TEST_BUILD
namespace {

// Answers each prompt from a fixed yes/no list in order; after the list runs out the last answer
// repeats.
class ListedOwnerCheck : public OwnerCheckBackend {
 public:
  explicit ListedOwnerCheck(std::vector<bool> answers) : answers_(std::move(answers)) {}

  // An empty list, as from "unavailable" or any value without a "yes" or "no" item, reports that
  // no check is available.
  bool available() override { return !answers_.empty(); }

  void prompt(const std::string& reason, std::chrono::steady_clock::time_point,
              OwnerReply reply) override {
    bool yes = false;
    {
      // next_ is shared by every prompt, so reading and advancing it happen together under the
      // lock.
      std::lock_guard<std::mutex> lock(mutex_);
      // The index is clamped to the last entry. For example, with {no, yes} the prompts get no,
      // yes, yes, yes and so on.
      yes = answers_[std::min(next_, answers_.size() - 1)];
      ++next_;
    }
    trace(("owner check: " + reason + (yes ? " yes" : " no")).c_str());
    reply.send(yes ? OwnerAnswer::Yes : OwnerAnswer::No);
  }

 private:
  std::mutex mutex_;
  std::vector<bool> answers_;
  size_t next_ = 0;
};

}  // namespace

void install_test_owner_check() {
  const char* script = std::getenv("ZDX_TEST_OWNER_CHECK");
  // An unset or empty variable installs nothing.
  if (script == nullptr || *script == '\0') return;
  std::vector<bool> answers;
  std::istringstream in(script);
  for (std::string item; std::getline(in, item, ',');)
    if (item == "yes" || item == "no") answers.push_back(item == "yes");
  set_owner_check_for_tests(std::make_unique<ListedOwnerCheck>(std::move(answers)),
                            std::chrono::milliseconds(5000));
}
#else
void install_test_owner_check() {}
#endif

}  // namespace zarn::shell
