#pragma once
// A loopback stand-in of the model service (tests/fakes/model-standin.mjs), for as
// long as a test that runs the real agent tool lasts.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "agents/run_fixture.h"
#include "support/child_process.h"
#include "support/json.h"

namespace zarn::testing {

class ModelStandIn {
 public:
  ModelStandIn(const std::filesystem::path& dir, const json& script) : dir_(dir) {
    std::ofstream(dir / "turns.json") << script.dump();
    ChildLaunch launch;
    launch.argv = {"/usr/bin/node", source_path("tests/fakes/model-standin.mjs").string(),
                   "--script",      (dir / "turns.json").string(),
                   "--port-file",   (dir / "port").string(),
                   "--log",         (dir / "requests.jsonl").string()};
    launch.env = {"PATH=/usr/bin:/bin"};
    child_ = ChildProcess::spawn(launch);
    EXPECT_TRUE(eventually([&] {
      std::ifstream in(dir / "port");
      return static_cast<bool>(in >> port_);
    })) << "the model stand-in did not start";
  }
  ~ModelStandIn() { child_->kill_group(SIGKILL); }
  ModelStandIn(const ModelStandIn&) = delete;
  ModelStandIn& operator=(const ModelStandIn&) = delete;

  int port() const { return port_; }

  // What the next conversations play; only while no run is going, so no request reads it half
  // written.
  void replay(const json& script) const { std::ofstream(dir_ / "turns.json") << script.dump(); }

  // The model turns it was asked for (streamed messages), headers and body each.
  std::vector<json> requests() const {
    std::vector<json> model_turns;
    for (const auto& r : read_json_lines(dir_ / "requests.jsonl"))
      if (r["path"] == "/v1/messages" && r["body"].is_object() && r["body"].value("stream", false))
        model_turns.push_back(r);
    return model_turns;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

}  // namespace zarn::testing
