// The data directory is the user's alone: what the host makes is private, and
// what an earlier start left looser is tightened at the next.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "agents/headless_session.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::eventually;
using testing::HeadlessSession;
using testing::TempDir;

// lstat reports a symlink's own mode, not its target's; a missing path gives 0, so any expected
// mode fails visibly.
unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Points HOME, the data folder and the XDG folders into the temp dir, and puts the fake account
// tools first on PATH.
std::vector<std::string> host_env(const TempDir& d) {
  return {"PATH=" + std::string(ZARN_SOURCE_DIR) + "/tests/fakes/accounts:/usr/bin:/bin",
          "HOME=" + d.path().string(),
          "ZDX_HOME=" + (d.path() / "data").string(),
          "XDG_CONFIG_HOME=" + (d.path() / "config").string(),
          "XDG_DATA_DIRS=" + (d.path() / "share").string(),
          "FAKE_AGENT_HOME=" + d.path().string(),
          "ZDX_TEST_LOGIN_SHELL=/nonexistent",
          "ZDX_TEST_TOOL_FOLDERS=",
          "ZDX_TEST_HOLD_SCHEDULER=1"};
}

// The loose process mask the test runs the host under.
struct LooseMask {
  // Under umask 022 new files default to 0644 and folders to 0755, so any tighter mode must come
  // from the host; the destructor restores the old mask.
  mode_t before = ::umask(022);
  ~LooseMask() { ::umask(before); }
};

TEST(DataDirModes, WhatTheHostMakesIsTheUsersOnly) {
  LooseMask mask;
  TempDir d;
  const std::filesystem::path data = d.path() / "data";
  {
    HeadlessSession host(host_env(d));
    json added = host.call("add_ai_account", {{"provider", "claude"}, {"label", "Work"}});
    ASSERT_TRUE(added.value("ok", false)) << added;
    std::string id = added["value"]["id"];
    ASSERT_TRUE(host.call("sign_in_account", {{"id", id}}).value("ok", false));
    // Sign-in writes its file in the background, so the test polls.
    ASSERT_TRUE(eventually(
        [&] { return std::filesystem::exists(data / "accounts" / id / "fake-auth.json"); }));
    // Saved even when no application opens it here.
    host.call("export_file", {{"name", "notes.md"}, {"contents", "x"}});
    ASSERT_TRUE(std::filesystem::exists(data / "exports" / "notes.md"));
    ASSERT_TRUE(host.call("set_setting", {{"key", "profile"}, {"value", {{"name", "A"}}}})
                    .value("ok", false));

    const std::pair<std::filesystem::path, unsigned> expect[] = {
        {data, 0700},
        {data / "accounts", 0700},
        {data / "accounts" / id, 0700},
        {data / "login", 0700},
        {data / "login" / "room", 0700},
        {data / "exports", 0700},
        {data / "zdx.sqlite3", 0600},
        {data / "zdx.sqlite3-wal", 0600},
        {data / "zdx.sqlite3-shm", 0600},
    };
    for (const auto& [path, mode] : expect) EXPECT_EQ(mode_of(path), mode) << path;
    host.finish();
  }

  // An earlier version's modes are tightened before the host serves anything.
  struct Loose {
    std::filesystem::path path;
    unsigned loose, tight;
  };
  // rooms is not made by the first run; the test creates it, so tightening reaches folders the
  // host did not make.
  const std::vector<Loose> loose = {
      {data, 0755, 0700},
      {data / "accounts", 0755, 0700},
      {data / "login", 0775, 0700},
      {data / "rooms", 0777, 0700},
      {data / "exports", 0755, 0700},
      {data / "zdx.sqlite3", 0644, 0600},
  };
  std::filesystem::create_directories(data / "rooms" / "notes");
  // The journal is left out of the loose list and checked on its own below.
  std::ofstream(data / "zdx.sqlite3-journal") << "";
  // A link to a file outside the data folder; tightening must leave the target as it was.
  std::filesystem::create_symlink("/etc/hostname", data / "elsewhere");
  for (const auto& l : loose) ASSERT_EQ(::chmod(l.path.c_str(), l.loose), 0) << l.path;
  ASSERT_EQ(::chmod((data / "zdx.sqlite3-journal").c_str(), 0666), 0);
  // Taken before the host starts, to prove the target's mode is unchanged.
  unsigned outside = mode_of("/etc/hostname");
  HeadlessSession host(host_env(d));
  // An answer here means startup, tightening included, has finished.
  ASSERT_TRUE(host.call("get_state").value("ok", false));
  for (const auto& l : loose) EXPECT_EQ(mode_of(l.path), l.tight) << l.path;
  EXPECT_EQ(mode_of(data / "zdx.sqlite3-journal"), 0600u);
  EXPECT_EQ(mode_of("/etc/hostname"), outside);
}

}  // namespace
}  // namespace zarn
