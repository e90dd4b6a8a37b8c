#include <gtest/gtest.h>

#include <fstream>

#include "agents/headless_session.h"
#include "agents/run_fixture.h"
#include "lock/device_owner.h"

namespace zarn {
namespace {

using testing::HeadlessSession;
using testing::TempDir;

// polkit runs and knows the action, but no authentication agent is there to
// ask: every confirmation is refused with the sentence, the first as the
// later ones, whatever asks for it.
TEST(HeadlessOwnerCheck, WithoutAnAuthenticationAgentEveryConfirmationIsRefused) {
  TempDir d;
  for (const auto& [name, body] :
       {std::pair<const char*, const char*>{"pkaction", "exit 0"}, {"pkcheck", "exit 2"}}) {
    auto path = d.path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  HeadlessSession host({"ZDX_HOME=" + (d.path() / "data").string(), "HOME=" + d.path().string(),
                        "PATH=/usr/bin:/bin", "ZDX_TEST_LOGIN_SHELL=/nonexistent",
                        "ZDX_TEST_HOLD_SCHEDULER=1", "DISPLAY=:99",
                        "ZDX_TEST_POLKIT_PROGRAMS=" + d.path().string()});
  const json publish = {{"document", {{"title", "Q3 plan"}}}};
  struct Call {
    const char* cmd;
    json args;
  } calls[] = {{"publish_document", publish},
               {"publish_document", publish},
               {"unlock", {{"reason", "unlock Zarn"}}},
               {"publish_document", publish}};
  int n = 0;
  for (const auto& c : calls) {
    json answer = host.call(c.cmd, c.args);
    EXPECT_EQ(answer["ok"], false) << n << " " << answer;
    EXPECT_EQ(answer["error"], kNoOwnerAgentText) << n << " " << answer;
    ++n;
  }
}

}  // namespace
}  // namespace zarn
