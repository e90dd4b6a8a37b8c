#pragma once
// A device-owner check that plays a script, for tests.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lock/owner_check.h"

namespace zarn {

class ScriptedOwnerCheck : public OwnerCheckBackend {
 public:
  enum class Script {
    Yes,
    No,
    CannotEvaluate,  // the prompt finds nobody to ask
    Never,           // keeps the prompt open and never answers
    LateYes,         // says yes just after the deadline
    Dropped,         // lets the answer go without sending it
    Throws,          // the prompt itself fails
  };

  explicit ScriptedOwnerCheck(Script script, bool available = true)
      : script_(script), available_(available) {}
  ~ScriptedOwnerCheck() override;

  bool available() override;
  void set_available(bool available);  // the check comes or goes later
  void prompt(const std::string& reason, std::chrono::steady_clock::time_point deadline,
              OwnerReply reply) override;

  std::vector<std::string> reasons() const;  // one per prompt shown
  int availability_checks() const;

 private:
  Script script_;
  bool available_;
  mutable std::mutex mutex_;
  std::vector<std::string> reasons_;
  int checks_ = 0;
  std::vector<OwnerReply> held_;
  std::vector<std::thread> late_;
};

// Installs a scripted check as the process-wide one, with a short wait.
ScriptedOwnerCheck& install_scripted_owner_check(
    ScriptedOwnerCheck::Script script, bool available = true,
    std::chrono::milliseconds wait = std::chrono::milliseconds(200));

}  // namespace zarn
