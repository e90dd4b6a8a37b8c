#pragma once
// Semantic versions as release feeds name them, compared by precedence.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::update {

struct SemVer {
  unsigned long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers after "-"
};

// "1.2.3", "1.2.3-rc.1", "1.2.3+build" (build metadata is dropped); nothing
// when the text is not a version.
std::optional<SemVer> parse_semver(std::string_view text);

// Negative, zero or positive as a precedes, equals or follows b.
int compare_semver(const SemVer& a, const SemVer& b);

// Whether candidate is a version strictly newer than running; false when
// either does not parse.
bool is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace zarn::update
