// The self-update: find a newer release, download, verify and install it beside the running one.
#include "update/updater.h"

#include "support/user_error.h"
#include "update/fetch.h"
#include "update/semver.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace {
// 512 << 20 bytes is 512 MiB for the package, while the feed keeps the FetchLimits default of 1
// MiB.
constexpr std::size_t kMaxPackageBytes = std::size_t(512) << 20;
}

std::optional<Updater> make_updater(const UpdaterSetup& setup) {
  // Blank endpoints are dropped. Nothing is returned when none remain, when the key is missing or
  // unreadable, when the running version is not semantic, or when the program does not run from a
  // per-user install.
  std::vector<std::string> endpoints;
  for (const auto& e : setup.endpoints)
    if (!e.empty()) endpoints.push_back(e);
  if (endpoints.empty() || setup.pubkey.empty()) return std::nullopt;
  auto key = parse_minisign_key(setup.pubkey);
  if (!key || !parse_semver(setup.running_version)) return std::nullopt;
  auto install = find_user_install(setup.data_dir, setup.program, setup.running_version);
  if (!install) return std::nullopt;
  return Updater{std::move(endpoints), *key, setup.running_version, std::string(running_platform()),
                 std::move(*install)};
}

std::optional<Release> check_for_release(const Updater& updater) {
  std::string last_error = texts::kBadFeed;
  // Endpoints are tried in order, and only UserError moves on to the next. The first feed that
  // passes decides the result: if its release is not newer, nothing is returned without asking the
  // others.
  for (const auto& endpoint : updater.endpoints) {
    try {
      Release release = parse_release_feed(fetch_bytes(endpoint, FetchLimits{}), updater.platform);
      // Freshness is checked before the version, so a stale feed falls through to the next
      // endpoint.
      check_feed_is_recent(updater, release, std::chrono::system_clock::now());
      if (!is_newer_version(release.version, updater.running_version)) return std::nullopt;
      return release;
    } catch (const UserError& e) {
      last_error = e.what();
    }
  }
  // The error of the last endpoint tried is the one reported.
  throw UserError(last_error);
}

void check_feed_is_recent(const Updater& updater, const Release& release,
                          std::chrono::system_clock::time_point now) {
  auto signed_release =
      parse_trusted_comment(verify_signed_comment(release.signature, updater.key));
  if (!signed_release || !signed_release->signed_at) throw UserError(texts::kStaleFeed);
  auto signed_at =
      std::chrono::system_clock::time_point(std::chrono::seconds(*signed_release->signed_at));
  // kMaxFeedAge is 24 * 60 hours, that is 60 days after the "signed:" time.
  if (now - signed_at > kMaxFeedAge) throw UserError(texts::kStaleFeed);
}

void check_signed_release(const Updater& updater, const Release& release,
                          const std::string& trusted_comment) {
  auto signed_release = parse_trusted_comment(trusted_comment);
  if (!signed_release) throw UserError(texts::kBadSignature);
  // The signed version must equal the feed's version and the signed platform must equal the
  // running one; the message names both values.
  if (signed_release->version != release.version)
    throw UserError(texts::signed_for_other("version", signed_release->version, release.version));
  if (signed_release->platform != updater.platform)
    throw UserError(
        texts::signed_for_other("platform", signed_release->platform, updater.platform));
  // A replayed older package, however well signed, is never installed.
  if (!is_newer_version(signed_release->version, updater.running_version))
    throw UserError(texts::kNotNewer);
}

std::string download_release(const Updater& updater, const Release& release) {
  // The newer check runs before the download, so an old release costs no transfer.
  if (!is_newer_version(release.version, updater.running_version))
    throw UserError(texts::kNotNewer);
  FetchLimits limits;
  limits.max_bytes = kMaxPackageBytes;
  // The package gets 30 minutes in total and at most 512 MiB, while the stall limit keeps its
  // default.
  limits.total = std::chrono::minutes(30);
  std::string package = fetch_bytes(release.url, limits);
  // verify_minisign checks the file and its comment, and check_signed_release then checks what the
  // comment says. The package is returned only after both pass.
  check_signed_release(updater, release, verify_minisign(package, release.signature, updater.key));
  return package;
}

std::filesystem::path install_release(const Updater& updater, const Release& release,
                                      const std::string& package) {
  // install_version unpacks the package into a new version folder and switches the current link to
  // it.
  return install_version(updater.install, release.version, package);
}

}  // namespace zarn::update
