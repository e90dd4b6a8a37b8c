/*
 * Tests owner confirmation: confirm_owner_with against a scripted check, the unlock and
 * lock_available commands of a test app with a scripted check installed, and the polkit backend
 * run against shell scripts named pkaction and pkcheck. An available check is asked once with the
 * reason. An unavailable one passes unasked unless it was already offered. A check that reaches
 * nobody throws OwnerUnreachable, which commands report as kNoOwnerAgentText.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "lock/device_owner.h"
#include "lock/lock_commands.h"
#include "lock/polkit_owner_check.h"
#include "lock/scripted_owner_check.h"
#include "runtime/thread_pool.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using Script = ScriptedOwnerCheck::Script;
using testing::read_file;
using testing::TestApp;
// Bounds each wait for an answer, so the Never and LateYes scripts settle as a no after 200 ms.
constexpr std::chrono::milliseconds kShortWait{200};

TEST(OwnerCheckConfirm, OnlyAYesInTimeConfirms) {
  struct Case {
    Script script;
    bool confirmed;
  } cases[] = {
      {Script::Yes, true},      {Script::No, false},      {Script::Never, false},
      {Script::LateYes, false}, {Script::Dropped, false},
  };
  for (const auto& c : cases) {
    // Every script is asked exactly once with the given reason, whatever it answers.
    ScriptedOwnerCheck check(c.script);
    EXPECT_EQ(confirm_owner_with(check, "unlock Zarn", kShortWait), c.confirmed)
        << static_cast<int>(c.script);
    EXPECT_EQ(check.reasons(), std::vector<std::string>{"unlock Zarn"});
  }
}

TEST(OwnerCheckConfirm, APromptThatFindsNobodyIsANoWithASentence) {
  // A prompt that cannot be evaluated throws whether or not the check was offered before.
  for (bool offered : {false, true}) {
    ScriptedOwnerCheck check(Script::CannotEvaluate);
    EXPECT_THROW(confirm_owner_with(check, "unlock Zarn", kShortWait, offered), OwnerUnreachable);
  }
  // Once offered, a check that cannot be evaluated any more does not pass either.
  ScriptedOwnerCheck gone(Script::Yes, /*available=*/false);
  // Unavailable but already offered, it throws without prompting, unlike the unoffered case in the
  // next test, which passes.
  EXPECT_THROW(confirm_owner_with(gone, "publish", kShortWait, /*offered=*/true), OwnerUnreachable);
  EXPECT_TRUE(gone.reasons().empty());
}

TEST(OwnerCheckConfirm, UnavailableCheckPassesWithoutAPrompt) {
  ScriptedOwnerCheck check(Script::No, /*available=*/false);
  EXPECT_TRUE(confirm_owner_with(check, "publish", kShortWait));
  EXPECT_TRUE(check.reasons().empty());
}

TEST(OwnerCheckConfirm, FailingPromptThrows) {
  ScriptedOwnerCheck check(Script::Throws);
  EXPECT_ANY_THROW(confirm_owner_with(check, "unlock Zarn", kShortWait));
}

TEST(UnlockCommand, ReasonIsDefaultedOnlyWhenBlank) {
  struct Case {
    std::string given, shown;
  } cases[] = {
      {"", "unlock Zarn"},
      {"   ", "unlock Zarn"},
      {"\t\u2003\n", "unlock Zarn"},  // every kind of White_Space
      {"  open the plan  ", "  open the plan  "},
      {"\u200B", "\u200B"},  // a zero-width space is not white space
  };
  // Blank means made only of Unicode White_Space, so an em space counts as blank but a zero-width
  // space is kept as the reason. A non-blank reason keeps its own surrounding spaces.
  for (const auto& c : cases) {
    TestApp t;
    auto& check = install_scripted_owner_check(Script::Yes);
    auto r = testing::call(t.app, "unlock", {{"reason", c.given}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, true);
    EXPECT_EQ(check.reasons(), std::vector<std::string>{c.shown});
    EXPECT_EQ(t.events.count(), 0);
  }
}

TEST(UnlockCommand, AnswersTheCheck) {
  struct Case {
    Script script;
    bool available;
    bool ok;
    json value;
    std::string error;
  } cases[] = {
      {Script::Yes, true, true, true, ""},
      {Script::No, true, true, false, ""},
      {Script::Never, true, true, false, ""},
      {Script::No, false, true, true, ""},  // nothing can ask here
      {Script::Throws, true, false, nullptr, kCheckDidNotFinishText},
      {Script::CannotEvaluate, true, false, nullptr, kNoOwnerAgentText},
  };
  // Throws maps to kCheckDidNotFinishText and CannotEvaluate to kNoOwnerAgentText. An answered
  // prompt is ok with the answer as its value, and an unavailable check is ok with true.
  for (const auto& c : cases) {
    TestApp t;
    install_scripted_owner_check(c.script, c.available, kShortWait);
    auto r = testing::call(t.app, "unlock", {{"reason", "x"}});
    EXPECT_EQ(r.ok, c.ok) << static_cast<int>(c.script);
    if (c.ok) {
      EXPECT_EQ(r.value, c.value);
    }
    // The error is compared in every case, so successful calls must leave it empty.
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(UnlockCommand, WaitsForThePromptOnTheBlockingPool) {
  TestApp t;
  // Pools live as long as the process, as in the hosts.
  static auto* blocking = new GrowingPool(1);
  t.app.host.blocking = blocking;
  // Never with kShortWait yields false once the wait on the one-thread blocking pool ends.
  auto& check = install_scripted_owner_check(Script::Never, true, kShortWait);
  auto r = testing::call(t.app, "unlock", {{"reason", "x"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, false);
  EXPECT_EQ(check.reasons().size(), 1u);
}

TEST(UnlockCommand, OfferedLockNeverOpensWithoutTheCheck) {
  TestApp t;
  auto& check = install_scripted_owner_check(Script::Yes, /*available=*/true, kShortWait);
  // Asking lock_available while the check is available marks it offered, so the later unlock
  // refuses instead of passing unasked.
  ASSERT_EQ(testing::call(t.app, "lock_available").value, true);
  // The check goes away afterwards (the agent quit, say): unlocking is a no.
  check.set_available(false);
  ASSERT_EQ(testing::call(t.app, "lock_available").value, false);
  auto r = testing::call(t.app, "unlock", {{"reason", "x"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNoOwnerAgentText);
  EXPECT_TRUE(check.reasons().empty());
}

TEST(LockAvailable, TellsWhetherThePromptCanBeShown) {
  for (bool available : {true, false}) {
    TestApp t;
    auto& check = install_scripted_owner_check(Script::Yes, available);
    auto r = testing::call(t.app, "lock_available");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, available);
    // lock_available only reports; it never prompts.
    EXPECT_TRUE(check.reasons().empty());
  }
}

// ---- the polkit backend against stand-ins for pkaction and pkcheck ----

void write_script(const std::filesystem::path& p, const std::string& body) {
  // Writes a /bin/sh script and sets its permissions to read, write and execute for the owner
  // only.
  std::ofstream(p) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(p, std::filesystem::perms::owner_all);
}

struct FakePolkit {
  testing::TempDir dir;
  // pkaction records its arguments one per line and exits with pkaction_exit. pkcheck records its
  // arguments and its own pid, then runs pkcheck_tail.
  FakePolkit(int pkaction_exit, const std::string& pkcheck_tail) {
    auto d = dir.path().string();
    write_script(dir.path() / "pkaction", "printf '%s\\n' \"$@\" > '" + d +
                                              "/pkaction.args'\nexit " +
                                              std::to_string(pkaction_exit) + "\n");
    write_script(dir.path() / "pkcheck", "printf '%s\\n' \"$@\" > '" + d +
                                             "/pkcheck.args'\necho $$ > '" + d + "/pkcheck.pid'\n" +
                                             pkcheck_tail + "\n");
  }
  std::unique_ptr<OwnerCheckBackend> backend(bool graphical = true) {
    PolkitOptions options;
    options.programs = dir.path();
    options.graphical_session = graphical;
    return make_polkit_owner_check(options);
  }
  // pkcheck writes its args file on every run, so the file shows whether it was started.
  bool pkcheck_ran() const { return std::filesystem::exists(dir.path() / "pkcheck.args"); }
};

TEST(PolkitOwnerCheck, MapsPkcheckExitCodes) {
  struct Case {
    int exit_code;
    bool confirmed;
  } cases[] = {
      {0, true},     // authorized
      {1, false},    // not authorized
      {3, false},    // dialog dismissed
      {127, false},  // an error
  };
  for (const auto& c : cases) {
    // pkaction exits 0, so only the pkcheck code decides. Every code but 0 is a no, and none of
    // them makes the backend unavailable.
    FakePolkit fake(0, "exit " + std::to_string(c.exit_code));
    auto backend = fake.backend();
    EXPECT_EQ(confirm_owner_with(*backend, "unlock Zarn", std::chrono::seconds(30)), c.confirmed)
        << c.exit_code;
    EXPECT_TRUE(backend->available()) << c.exit_code;
  }
}

TEST(PolkitOwnerCheck, NoAuthenticationAgentIsANoAndEndsTheCheck) {
  FakePolkit fake(0, "exit 2");  // pkcheck: nobody can ask
  auto backend = fake.backend();
  ASSERT_TRUE(backend->available());
  EXPECT_THROW(confirm_owner_with(*backend, "unlock Zarn", std::chrono::seconds(30)),
               OwnerUnreachable);
  // Exit 2 leaves the backend unavailable for the rest of its life.
  EXPECT_FALSE(backend->available());
  // Later checks of this process do not pass unasked either.
  EXPECT_THROW(confirm_owner_with(*backend, "unlock Zarn", std::chrono::seconds(30), true),
               OwnerUnreachable);
}

TEST(PolkitOwnerCheck, AsksAboutThisProcessWithTheReason) {
  FakePolkit fake(0, "exit 0");
  auto backend = fake.backend();
  ASSERT_TRUE(confirm_owner_with(*backend, "publish \u201CQ3 plan\u201D for the people you named",
                                 std::chrono::seconds(30)));
  EXPECT_EQ(read_file(fake.dir.path() / "pkaction.args"), "--action-id\napp.zarn.Zarn.confirm\n");
  std::string subject = polkit_process_subject();
  // Arguments arrive one per line in this order: the action id, the process subject, permission
  // for user interaction, and the reason passed as a detail.
  EXPECT_EQ(read_file(fake.dir.path() / "pkcheck.args"),
            "--action-id\napp.zarn.Zarn.confirm\n--process\n" + subject +
                "\n--allow-user-interaction\n--detail\nreason\n"
                "publish \u201CQ3 plan\u201D for the people you named\n");
  // pid, start time and uid, so a reused pid cannot stand in for us.
  std::string pid = std::to_string(getpid()) + ",";
  // The subject starts with this pid and a comma, and ends with the uid after the last comma.
  EXPECT_EQ(subject.rfind(pid, 0), 0u) << subject;
  EXPECT_EQ(subject.substr(subject.rfind(',') + 1), std::to_string(getuid()));
}

TEST(PolkitOwnerCheck, UnavailableWithoutTheActionOrASession) {
  {
    FakePolkit fake(1, "exit 0");  // polkit does not know the action
    auto backend = fake.backend();
    EXPECT_FALSE(backend->available());
    EXPECT_TRUE(confirm_owner_with(*backend, "x", std::chrono::seconds(30)));
    // A pkaction exit of 1 makes the backend unavailable, so confirmation passes and pkcheck never
    // runs.
    EXPECT_FALSE(fake.pkcheck_ran());
  }
  {
    FakePolkit fake(0, "exit 1");  // no graphical session for an agent
    auto backend = fake.backend(/*graphical=*/false);
    EXPECT_FALSE(backend->available());
    // Without a graphical session, pkaction is not even run.
    EXPECT_FALSE(std::filesystem::exists(fake.dir.path() / "pkaction.args"));
  }
  {
    testing::TempDir empty;  // polkit is not installed
    PolkitOptions options;
    options.programs = empty.path();
    options.graphical_session = true;
    // An empty programs folder gives an unavailable backend.
    EXPECT_FALSE(make_polkit_owner_check(options)->available());
  }
}

TEST(PolkitOwnerCheck, UnansweredPromptIsKilledAtTheDeadline) {
  FakePolkit fake(0, "exec sleep 600");
  auto backend = fake.backend();
  EXPECT_FALSE(confirm_owner_with(*backend, "x", std::chrono::milliseconds(300)));
  // exec lets sleep keep the shell pid written to pkcheck.pid. kill with signal 0 failing with
  // ESRCH shows that process was ended and reaped after the 300 ms deadline.
  pid_t pid = std::stoi(read_file(fake.dir.path() / "pkcheck.pid"));
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace zarn
