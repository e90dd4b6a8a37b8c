#pragma once
// The self-update: ask the feed for a newer release, download and verify its
// package, install it beside the running one and name the program to restart.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/minisign.h"
#include "update/release_feed.h"
#include "update/user_install.h"

namespace zarn::update {

struct UpdaterSetup {
  std::vector<std::string> endpoints;  // feed addresses, tried in order
  std::string pubkey;                  // the minisign public key as configured
  std::string running_version;
  std::filesystem::path data_dir;
  std::filesystem::path program;  // the running program's file
};

// The feed is not signed, but the signature it carries is: its trusted comment
// says when it was signed. A feed whose signature is older than this is
// refused, so that whoever serves the feed cannot hold a copy on an old
// release by serving an old feed for ever; the publisher signs the newest
// package again within this time.
inline constexpr std::chrono::hours kMaxFeedAge{24 * 60};

struct Updater {
  std::vector<std::string> endpoints;
  MinisignKey key;
  std::string running_version;
  std::string platform;
  UserInstall install;
};

// Refuses a feed whose release's signature does not carry a recent "signed:" time.
void check_feed_is_recent(const Updater& updater, const Release& release,
                          std::chrono::system_clock::time_point now);

// The updater, when the feed and key are configured and the program runs
// from a per-user install; nothing otherwise.
std::optional<Updater> make_updater(const UpdaterSetup& setup);

// The feed's release when it is newer than the running version; nothing when
// it is not. Throws UserError when no feed could be read.
std::optional<Release> check_for_release(const Updater& updater);

// The package of the release, its signature checked against the key and its
// signed version and platform against the release and the running program.
std::string download_release(const Updater& updater, const Release& release);

// The checks a downloaded package's trusted comment must pass.
void check_signed_release(const Updater& updater, const Release& release,
                          const std::string& trusted_comment);

// Installs a downloaded package; answers the program to restart.
std::filesystem::path install_release(const Updater& updater, const Release& release,
                                      const std::string& package);

}  // namespace zarn::update
