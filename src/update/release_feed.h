#pragma once
// The release feed (latest.json) and the signed comment of a package.
#include <optional>
#include <string>
#include <string_view>

namespace zarn::update {

struct Release {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;  // the whole signature file's text
};

// The platform name this program's packages are published under.
std::string_view running_platform();

// The feed's release for platform; throws UserError when the feed cannot be
// read, has no entry for the platform or names an address that is not allowed.
Release parse_release_feed(std::string_view feed_text, std::string_view platform);

struct SignedRelease {
  std::string version;
  std::string platform;
  std::optional<long long> signed_at;  // "signed:" seconds since 1970, when given
};

// The "version:V platform:P signed:T" words of a package's trusted comment;
// other words are ignored. Nothing when the version or platform is missing.
std::optional<SignedRelease> parse_trusted_comment(std::string_view comment);

}  // namespace zarn::update
