// The package checks: semantic versions, the minisign signature, the signed
// release it names, and what unpacking refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "update/minisign.h"
#include "update/package_extract.h"
#include "update/semver.h"
#include "update/update_support.h"
#include "update/update_texts.h"
#include "update/updater.h"

namespace zarn::update {
namespace {

namespace fs = std::filesystem;
using zarn::testing::error_of;
using zarn::testing::make_minisign_keys;
using zarn::testing::minisign_sign;
using zarn::testing::MinisignKeys;
using zarn::testing::TarEntry;

// The directory name carries the process id, so separate test processes don't share a directory;
// anything left under the same name is removed first.
fs::path fresh_dir(const std::string& name) {
  fs::path dir =
      fs::temp_directory_path() / ("zarn-update-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The cases check numeric rather than textual order (0.10.0 beats 0.9.9), that a pre-release sits
// below its release, that numeric pre-release parts compare by value and below alphanumeric ones,
// and that build metadata is ignored. Malformed candidates (two parts, a leading zero, an empty
// pre-release, a "v" prefix) are never newer.
TEST(UpdateVersion, ComparesByPrecedence) {
  struct Case {
    const char* candidate;
    const char* running;
    bool newer;
  } cases[] = {
      {"0.2.1", "0.2.0", true},
      {"0.2.0", "0.2.0", false},
      {"0.1.9", "0.2.0", false},
      {"0.10.0", "0.9.9", true},
      {"1.0.0-rc.1", "1.0.0", false},
      {"1.0.0", "1.0.0-rc.1", true},
      {"1.0.0-rc.10", "1.0.0-rc.2", true},
      {"1.0.0-2", "1.0.0-alpha", false},
      {"0.2.0+build.7", "0.2.0", false},
      {"0.2", "0.1.0", false},
      {"01.2.3", "0.1.0", false},
      {"0.2.1-", "0.2.0", false},
      {"v0.3.0", "0.2.0", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer)
        << c.candidate << " vs " << c.running;
}

class UpdateSignature : public ::testing::Test {
 protected:
  // The keys are made once for the whole suite, and every test in it shares these heap-held
  // statics.
  static void SetUpTestSuite() {
    dir_ = new fs::path(fresh_dir("sig"));
    good_ = new MinisignKeys(make_minisign_keys(*dir_, "good"));
    other_ = new MinisignKeys(make_minisign_keys(*dir_, "other"));
    zarn::testing::write_bytes(*dir_ / "package", "the package's bytes\n");
  }
  static void TearDownTestSuite() { fs::remove_all(*dir_); }
  // Parses the base64 form that make_minisign_keys stored in configured.
  static MinisignKey key(const MinisignKeys& k) { return *parse_minisign_key(k.configured); }
  static inline fs::path* dir_;
  static inline MinisignKeys* good_;
  static inline MinisignKeys* other_;
};

TEST_F(UpdateSignature, AcceptsOnlyTheExactPackageAndComment) {
  const std::string data = zarn::testing::read_bytes(*dir_ / "package");
  const std::string comment = "version:0.2.1 platform:linux-x86_64";
  const std::string sig = minisign_sign(*good_, *dir_ / "package", comment);
  const std::string legacy = minisign_sign(*good_, *dir_ / "package", comment, true);
  EXPECT_NE(sig.find("\n"), std::string::npos);

  // Both lambdas address a signature's lines by zero-based index: 0 the untrusted comment, 1 the
  // signature, 2 the trusted comment, 3 the global signature.
  auto replace_line = [](std::string text, int index, const std::string& line) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    text.replace(start, text.find('\n', start) - start, line);
    return text;
  };
  auto line = [](const std::string& text, int index) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
  };
  // The good key's id with the other key's point: the id matches, the signature cannot.
  MinisignKey same_id_other_point = key(*other_);
  same_id_other_point.key_id = key(*good_).key_id;
  std::string tampered = data;
  // Flips one bit of the fourth byte, so the data differs from what was signed by a single bit.
  tampered[3] ^= 0x01;

  struct Case {
    const char* name;
    std::string data, sig;
    MinisignKey key;
    const char* error;  // empty: accepted
  } cases[] = {
      {"prehashed", data, sig, key(*good_), ""},
      {"legacy", data, legacy, key(*good_), ""},
      {"tampered byte", tampered, sig, key(*good_), texts::kSignatureMismatch},
      {"other key", data, sig, key(*other_), texts::kOtherKey},
      {"other point, same id", data, sig, same_id_other_point, texts::kSignatureMismatch},
      {"changed trusted comment", data,
       replace_line(sig, 2, "trusted comment: version:9.9.9 platform:linux-x86_64"), key(*good_),
       texts::kCommentMismatch},
      {"global signature from another file", data,
       replace_line(sig, 3, line(minisign_sign(*good_, *dir_ / "package", "other"), 3)),
       key(*good_), texts::kCommentMismatch},
      {"bad base64", data, replace_line(sig, 1, "!!" + line(sig, 1).substr(2)), key(*good_),
       texts::kBadSignature},
      {"truncated", data, sig.substr(0, sig.find("trusted comment")), key(*good_),
       texts::kBadSignature},
  };
  for (const auto& c : cases) {
    std::string got;
    std::string error = error_of([&] { got = verify_minisign(c.data, c.sig, c.key); });
    EXPECT_EQ(error, c.error) << c.name;
    // An empty expected error marks an accepted case.
    if (*c.error == '\0') {
      EXPECT_EQ(got, comment) << c.name;
    }
  }
}

TEST_F(UpdateSignature, ReadsTheKeyInEachConfiguredForm) {
  const std::string file = zarn::testing::read_bytes(good_->pub);
  // Takes 56 characters from the line after the .pub file's comment line, the bare key text
  // without the comment.
  const std::string key_line = file.substr(file.find('\n') + 1, 56);
  for (const std::string& form : {good_->configured, file, key_line})
    EXPECT_TRUE(parse_minisign_key(form).has_value()) << form;
  // Dropping the first four base64 characters still leaves valid base64, three bytes shorter once
  // decoded, and that form must be refused.
  for (const std::string& form :
       {std::string(), std::string("not a key"), good_->configured.substr(4)})
    EXPECT_FALSE(parse_minisign_key(form).has_value()) << form;
}

// The updater runs 0.2.0 on linux-x86_64, and the announced release is 0.2.1.
TEST(UpdateSignedRelease, MustNameTheAnnouncedNewerVersionAndThisPlatform) {
  Updater updater{{"https://example.invalid/latest.json"}, {}, "0.2.0", "linux-x86_64", {}};
  Release release{"0.2.1", "", "", "https://example.invalid/p.tar.gz", ""};
  Release stale{"0.2.0", "", "", "https://example.invalid/p.tar.gz", ""};
  // The signed comment is read as key:value words split by any whitespace, and it may hold extra
  // words. A wrong version or platform produces an error naming the found and expected values. A
  // comment with no version counts as a bad signature. The stale case matches its comment but is
  // not newer than the running version.
  struct Case {
    const char* comment;
    const Release& release;
    std::string error;
  } cases[] = {
      {"version:0.2.1 platform:linux-x86_64", release, ""},
      {"timestamp:1 version:0.2.1\tplatform:linux-x86_64", release, ""},
      {"version:0.2.2 platform:linux-x86_64", release,
       texts::signed_for_other("version", "0.2.2", "0.2.1")},
      {"version:0.2.1 platform:linux-aarch64", release,
       texts::signed_for_other("platform", "linux-aarch64", "linux-x86_64")},
      {"version:0.2.0 platform:linux-x86_64", stale, texts::kNotNewer},
      {"timestamp:1 file:p.tar.gz", release, texts::kBadSignature},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] { check_signed_release(updater, c.release, c.comment); }), c.error)
        << c.comment;
}

TEST(UpdateExtract, UnpacksATreeAndRefusesEveryWayOut) {
  const fs::path root = fresh_dir("extract");
  // The good tree holds relative links and a hard link that all stay inside the destination and
  // must be accepted. bin/mcp points at a folder, so bin/mcp/server.mjs is read through that link
  // below.
  const std::vector<TarEntry> good = {
      {"./", 'd', ""},
      {"bin/", 'd', ""},
      {"bin/zarn", 'f', "#!/bin/sh\n"},
      {"share/zarn/mcp/server.mjs", 'f', "export {};\n"},
      {"share/zarn/mcp/latest", 'l', "server.mjs"},
      {"bin/mcp", 'l', "../share/zarn/mcp"},
      {"bin/zarn-copy", 'h', "bin/zarn"},
  };
  struct Case {
    const char* name;
    std::vector<TarEntry> extra;
  } refused[] = {
      {"parent step", {{"../escaped", 'f', "x"}}},
      {"parent step inside", {{"bin/../../escaped", 'f', "x"}}},
      {"absolute path", {{(root / "escaped").string(), 'f', "x"}}},
      {"link to a parent", {{"out", 'l', "../escaped"}}},
      {"link absolute", {{"out", 'l', "/etc"}}},
      {"link climbing through a link", {{"bin/up", 'l', "mcp/../../.."}}},
      {"hard link out", {{"out", 'h', "../escaped"}}},
      {"pipe", {{"fifo", 'p', ""}}},
  };

  const fs::path ok = root / "ok";
  fs::create_directories(ok);
  extract_package(zarn::testing::make_tar_gz(good), ok);
  EXPECT_EQ(zarn::testing::read_bytes(ok / "bin/mcp/server.mjs"), "export {};\n");
  EXPECT_EQ(zarn::testing::read_bytes(ok / "bin/zarn-copy"), "#!/bin/sh\n");
  // bin/zarn gets 0755 from make_tar_gz's bin/ default, so this checks that extraction keeps the
  // executable bit.
  EXPECT_EQ(access((ok / "bin/zarn").c_str(), X_OK), 0);

  for (const auto& c : refused) {
    std::vector<TarEntry> entries = good;
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());
    // dest sits two levels below root, so "../escaped" would land in root/case and the absolute
    // case in root. The checks below look at both places, and root/case is emptied before each
    // case.
    const fs::path dest = root / "case" / "dest";
    fs::remove_all(root / "case");
    fs::create_directories(dest);
    EXPECT_EQ(error_of([&] { extract_package(zarn::testing::make_tar_gz(entries), dest); }),
              texts::kUnsafeEntry)
        << c.name;
    EXPECT_FALSE(fs::exists(root / "escaped")) << c.name;
    EXPECT_FALSE(fs::exists(root / "case" / "escaped")) << c.name;
  }
  // Bytes that are not an archive report kBadArchive, a different error from kUnsafeEntry.
  EXPECT_EQ(error_of([&] { extract_package("not an archive", ok); }), texts::kBadArchive);
  fs::remove_all(root);
}

}  // namespace
}  // namespace zarn::update
