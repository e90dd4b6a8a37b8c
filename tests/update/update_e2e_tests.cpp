// A whole update against a loopback feed: an installed 0.2.0 made by the
// packaging script, a signed 0.2.1 in the feed, and the packages the
// updater must refuse with the install left as it was.
#include <glib.h>
#include <httplib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "lib/app_identity.h"
#include "support/json.h"
#include "update/update_support.h"
#include "update/update_texts.h"
#include "update/updater.h"

namespace zarn::update {
namespace {

namespace fs = std::filesystem;
using zarn::testing::error_of;
using zarn::testing::quoted;
using zarn::testing::read_bytes;
using zarn::testing::run_checked;
using zarn::testing::write_bytes;

// Version of the second package built below; kAppVersion is the installed one.
constexpr const char* kNext = "0.2.1";

// The trusted comment the packaging script writes, signed the given time ago.
std::string signed_comment(const std::string& version,
                           std::chrono::seconds age = std::chrono::seconds(0)) {
  // Whole seconds since the epoch at now minus age; an age of zero signs at the current time.
  auto at = std::chrono::duration_cast<std::chrono::seconds>(
      (std::chrono::system_clock::now() - age).time_since_epoch());
  // Three space-separated fields; the untimed case below leaves off the signed field to test that
  // it is required.
  return "version:" + version + " platform:" + std::string(running_platform()) +
         " signed:" + std::to_string(at.count());
}

// State shared by every test in the suite: keys, packages and the loopback server that serves
// root/served.
struct Releases {
  fs::path root;  // served at the feed's base
  zarn::testing::MinisignKeys good, other;
  std::string base;
  fs::path first;  // the 0.2.0 package
  fs::path next;   // the 0.2.1 package
  httplib::Server server;
  std::thread thread;
};

class UpdateEndToEnd : public ::testing::Test {
 protected:
  // The packages are made once: the install tree is the slow part.
  static void SetUpTestSuite() {
    // Kept on the heap behind a static pointer so it lives from suite setup to suite teardown
    // across all tests.
    auto* r = new Releases();
    r_ = r;
    // The process id keeps concurrent runs of the binary apart; leftovers from an earlier run are
    // cleared first.
    r->root = fs::temp_directory_path() / ("zarn-update-e2e-" + std::to_string(getpid()));
    fs::remove_all(r->root);
    fs::create_directories(r->root / "served");
    // Updaters trust the good key; the other key exists only to sign the wrong-key case.
    r->good = zarn::testing::make_minisign_keys(r->root, "good");
    r->other = zarn::testing::make_minisign_keys(r->root, "other");
    r->server.set_mount_point("/", (r->root / "served").string());
    // Binding first on loopback picks a free port, so the base URL is known before
    // listen_after_bind blocks in its own thread.
    int port = r->server.bind_to_any_port("127.0.0.1");
    r->thread = std::thread([r] { r->server.listen_after_bind(); });
    r->base = "http://127.0.0.1:" + std::to_string(port);

    const std::string script = std::string(ZARN_SOURCE_DIR) + "/scripts/package.sh";
    const fs::path out0 = r->root / "served" / kAppVersion;
    r->first = run_checked(script + " --build " + quoted(ZARN_BINARY_DIR) + " --out " +
                           quoted(out0) + " --key " + quoted(r->good.secret) + " --base-url " +
                           quoted(r->base + "/" + kAppVersion));
    // The script's first output line is the package path; the rest is dropped.
    r->first = r->first.string().substr(0, r->first.string().find('\n'));
    // The next release: the same tree with the headless host of version 0.2.1.
    const fs::path tree1 = r->root / "tree-next";
    // The next release reuses the first install tree and swaps in the stripped headless program
    // built as the next version.
    run_checked("cp -a " + quoted(out0 / "tree") + " " + quoted(tree1));
    run_checked("strip -o " + quoted(tree1 / "bin/zarn-headless") + " " +
                quoted(ZARN_NEXT_HEADLESS));
    const fs::path out1 = r->root / "served" / kNext;
    // Packaging an existing tree with an explicit version, signed by the same good key.
    std::string next = run_checked(script + " --tree " + quoted(tree1) + " --version " + kNext +
                                   " --out " + quoted(out1) + " --key " + quoted(r->good.secret) +
                                   " --base-url " + quoted(r->base + "/" + kNext));
    r->next = next.substr(0, next.find('\n'));
  }

  static void TearDownTestSuite() {
    // The server must stop before the join, since its listening thread returns only then.
    r_->server.stop();
    r_->thread.join();
    fs::remove_all(r_->root);
  }

  void SetUp() override {
    // A data folder per test, named after it, so one test's update never affects another.
    data_ =
        r_->root /
        ("data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(data_);
    // Every test starts from a fresh install of the first package into its data folder.
    run_checked(std::string(ZARN_SOURCE_DIR) + "/scripts/install-user.sh " + quoted(r_->first) +
                " " + kAppVersion + " " + quoted(data_) + " >/dev/null");
  }

  // A feed served beside the packages, announcing version with that package
  // and signature.
  std::string serve_feed(const std::string& name, const std::string& version,
                         const fs::path& package, const std::string& signature) {
    const fs::path dir = r_->root / "served" / name;
    fs::create_directories(dir);
    // The package is copied into the feed's folder unless it already lives there, so the feed URL
    // below points at a real file.
    if (package.parent_path() != dir)
      fs::copy_file(package, dir / package.filename(), fs::copy_options::overwrite_existing);
    // The feed carries the signature file's bytes as base64.
    gchar* sig =
        g_base64_encode(reinterpret_cast<const guchar*>(signature.data()), signature.size());
    // A single platform entry, keyed by the running platform, gives the package URL and signature.
    json feed = {{"version", version},
                 {"notes", "Fixes."},
                 {"pub_date", "2026-12-01T00:00:00Z"},
                 {"platforms",
                  {{std::string(running_platform()),
                    {{"url", r_->base + "/" + name + "/" + package.filename().string()},
                     {"signature", sig}}}}}};
    g_free(sig);
    write_bytes(dir / "latest.json", feed.dump());
    return r_->base + "/" + name + "/latest.json";
  }

  Updater updater_for(const std::string& feed, const std::string& pubkey) {
    // Feeds, trusted public key, running version, data folder and running program path.
    auto u = make_updater(
        UpdaterSetup{{feed}, pubkey, kAppVersion, data_, data_ / "current/bin/zarn-headless"});
    EXPECT_TRUE(u.has_value());
    return *u;
  }

  std::string version_of(const fs::path& program) {
    return run_checked(quoted(program) + " --version");
  }

  void expect_install_unchanged() {
    // current still points at the installed version's tree.
    EXPECT_EQ(fs::read_symlink(data_ / "current"), fs::path("versions") / kAppVersion);
    // versions holds nothing but the installed tree: its listing is that tree's own plus the tree
    // folder itself.
    EXPECT_EQ(zarn::testing::list_tree(data_ / "versions").size(),
              zarn::testing::list_tree(data_ / "versions" / kAppVersion).size() + 1);
    // The program reached through current still reports the installed version.
    EXPECT_EQ(version_of(data_ / "current/bin/zarn-headless"),
              std::string("Zarn ") + kAppVersion + "\n");
  }

  static inline Releases* r_;
  fs::path data_;
};

TEST_F(UpdateEndToEnd, InstallsTheSignedNewerReleaseAndSwitchesCurrent) {
  Updater updater = updater_for(r_->base + "/" + kNext + "/latest.json", r_->good.configured);
  // An older tree and a cut-off attempt go once the new tree is in.
  fs::create_directories(data_ / "versions/0.1.0/bin");
  fs::create_directories(data_ / "versions/.incoming-abc123");
  // The program path inside a tree is relative to the tree's root.
  EXPECT_EQ(updater.install.program_in_tree, fs::path("bin/zarn-headless"));
  std::optional<Release> release = check_for_release(updater);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->version, kNext);
  // Download then install; the answer is the program to restart, reached through the current link.
  fs::path restart = install_release(updater, *release, download_release(updater, *release));
  EXPECT_EQ(restart, data_ / "current/bin/zarn-headless");
  // current now points at the new version's tree.
  EXPECT_EQ(fs::read_symlink(data_ / "current"), fs::path("versions") / kNext);
  EXPECT_EQ(version_of(restart), std::string("Zarn ") + kNext + "\n");
  // The running tree stays until the next start.
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(data_ / "versions"))
    kept.push_back(entry.path().filename());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{kAppVersion, kNext}));
  // From the new install the same feed offers nothing.
  auto after = make_updater(UpdaterSetup{
      {r_->base + "/" + kNext + "/latest.json"}, r_->good.configured, kNext, data_, restart});
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(check_for_release(*after).has_value());
}

TEST_F(UpdateEndToEnd, RefusedPackagesLeaveTheInstallUnchanged) {
  // The genuine signature of the next package, kept beside it with a .minisig suffix.
  const std::string next_sig = read_bytes(r_->next.string() + ".minisig");
  // Tampered: one byte of the package changed after signing.
  const fs::path tampered = r_->root / "tampered" / r_->next.filename();
  fs::create_directories(tampered.parent_path());
  std::string bytes = read_bytes(r_->next);
  // XOR with 0x20 always changes the byte, so the signed content no longer matches.
  bytes[bytes.size() / 2] ^= 0x20;
  write_bytes(tampered, bytes);
  // Wrong key: a genuine package signed by a key this build does not trust.
  const fs::path foreign = r_->root / "foreign" / r_->next.filename();
  fs::create_directories(foreign.parent_path());
  fs::copy_file(r_->next, foreign);
  // Signed correctly, but with the key the updater does not trust.
  const std::string foreign_sig =
      zarn::testing::minisign_sign(r_->other, foreign, signed_comment(kNext));
  // Replay: the genuine older package under a feed that announces the new version.
  const std::string first_sig = read_bytes(r_->first.string() + ".minisig");
  // Parent steps: a well-signed package that would write outside its folder.
  const fs::path escaping = r_->root / "escaping" / "zarn-escape.tar.gz";
  fs::create_directories(escaping.parent_path());
  // Signed with the good key, yet one entry climbs two folders up; both places it could land are
  // checked after the loop.
  write_bytes(escaping,
              zarn::testing::make_tar_gz({{"bin/zarn-headless", 'f', "#!/bin/sh\necho no\n"},
                                          {"../../escaped", 'f', "x"}}));
  const std::string escaping_sig =
      zarn::testing::minisign_sign(r_->good, escaping, signed_comment(kNext));
  // Frozen feeds: the genuine new package, signed long ago or without a time.
  const fs::path frozen = r_->root / "frozen" / r_->next.filename();
  fs::create_directories(frozen.parent_path());
  fs::copy_file(r_->next, frozen);
  // One hour beyond the largest feed age the updater accepts.
  const std::string old_sig = zarn::testing::minisign_sign(
      r_->good, frozen, signed_comment(kNext, kMaxFeedAge + std::chrono::hours(1)));
  // Same comment without the signed field, which must count as stale too.
  const std::string untimed_sig = zarn::testing::minisign_sign(
      r_->good, frozen,
      "version:" + std::string(kNext) + " platform:" + std::string(running_platform()));

  // Each case serves its own feed under its own folder and names the exact error text expected.
  struct Case {
    const char* name;
    std::string feed;
    std::string error;
  } cases[] = {
      {"tampered", serve_feed("tampered", kNext, tampered, next_sig), texts::kSignatureMismatch},
      {"wrong key", serve_feed("foreign", kNext, foreign, foreign_sig), texts::kOtherKey},
      {"replayed older package", serve_feed("replay", kNext, r_->first, first_sig),
       texts::signed_for_other("version", kAppVersion, kNext)},
      {"parent steps", serve_feed("escaping", kNext, escaping, escaping_sig), texts::kUnsafeEntry},
      {"feed signed too long ago", serve_feed("frozen-old", kNext, frozen, old_sig),
       texts::kStaleFeed},
      {"feed signed without a time", serve_feed("frozen-untimed", kNext, frozen, untimed_sig),
       texts::kStaleFeed},
  };
  for (const auto& c : cases) {
    Updater updater = updater_for(c.feed, r_->good.configured);
    EXPECT_EQ(error_of([&] {
                std::optional<Release> release = check_for_release(updater);
                // A missing offer becomes its own message so the comparison fails visibly instead
                // of silently.
                if (!release) throw std::runtime_error("no release offered");
                install_release(updater, *release, download_release(updater, *release));
              }),
              c.error)
        << c.name;
    // Checked after every case, which also makes each later case start from the same install.
    expect_install_unchanged();
  }
  EXPECT_FALSE(fs::exists(r_->root / "escaped"));
  EXPECT_FALSE(fs::exists(data_ / "escaped"));

  // A downgrade is not even offered.
  Updater updater =
      updater_for(serve_feed("older", "0.1.9", r_->first, first_sig), r_->good.configured);
  EXPECT_FALSE(check_for_release(updater).has_value());
  expect_install_unchanged();
}

// A signed package's file modes are not trusted: set-id bits and everyone's
// write bit never reach the install.
TEST_F(UpdateEndToEnd, InstalledFilesAreNeitherSetIdNorWritableByOthers) {
  const fs::path package = r_->root / "modes" / "zarn-modes.tar.gz";
  fs::create_directories(package.parent_path());
  // The installed program itself goes into the package so the installed tree can still run.
  std::string program = read_bytes(data_ / "current/bin/zarn-headless");
  write_bytes(package, zarn::testing::make_tar_gz({{"bin/", 'd', "", 07777},
                                                   {"bin/zarn-headless", 'f', program, 06777},
                                                   {"share/tool", 'f', "x", 04755},
                                                   {"share/notes", 'f', "x", 02666}}));
  const std::string sig = zarn::testing::minisign_sign(r_->good, package, signed_comment(kNext));
  Updater updater = updater_for(serve_feed("modes", kNext, package, sig), r_->good.configured);
  std::optional<Release> release = check_for_release(updater);
  ASSERT_TRUE(release.has_value());
  install_release(updater, *release, download_release(updater, *release));
  const fs::path tree = data_ / "versions" / kNext;
  // Set-id bits and everyone's write bit are cleared and other bits kept: 07777 less 04000, 02000
  // and 0002 gives 01775, 06777 gives 0775, 04755 gives 0755 and 02666 gives 0664.
  const std::pair<const char*, unsigned> expect[] = {
      {"bin", 01775}, {"bin/zarn-headless", 0775}, {"share/tool", 0755}, {"share/notes", 0664}};
  for (const auto& [path, mode] : expect) {
    struct stat st {};
    // lstat so a link in the tree is inspected itself, not its target.
    ASSERT_EQ(::lstat((tree / path).c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
}

TEST_F(UpdateEndToEnd, StaysOffUnlessConfiguredAndRunningFromTheInstall) {
  const std::string feed = r_->base + "/" + kNext + "/latest.json";
  const fs::path program = data_ / "current/bin/zarn-headless";
  // No updater without a feed, without a key, when the program runs from the build tree instead of
  // the install, or when the stated version is not kAppVersion, the one the install was made with;
  // only the last setup is complete.
  EXPECT_FALSE(make_updater(UpdaterSetup{{}, r_->good.configured, kAppVersion, data_, program}));
  EXPECT_FALSE(make_updater(UpdaterSetup{{feed}, "", kAppVersion, data_, program}));
  EXPECT_FALSE(make_updater(
      UpdaterSetup{{feed}, r_->good.configured, kAppVersion, data_, ZARN_HEADLESS_BIN}));
  EXPECT_FALSE(make_updater(UpdaterSetup{{feed}, r_->good.configured, "0.1.0", data_, program}));
  EXPECT_TRUE(make_updater(UpdaterSetup{{feed}, r_->good.configured, kAppVersion, data_, program}));
}

}  // namespace
}  // namespace zarn::update
