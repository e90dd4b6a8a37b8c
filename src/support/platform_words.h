#pragma once
// How this build names the computer's own facilities. Sentences take these words from here,
// so what the texts call the machine, its owner check and its secret store is one table.
#include <string>
#include <string_view>

namespace zarn::platform_words {

inline constexpr std::string_view kThisComputer = "this computer";
// Confirms that the owner is at the computer, before a publish.
inline constexpr std::string_view kOwnerCheck = "polkit confirmation";
// Where secrets are kept (the Secret Service).
inline constexpr std::string_view kKeyring = "the keyring";
// Where the publishing project and key come from: the build, not a Setup field.
inline constexpr std::string_view kBuildSettings = "the build settings (see README)";

}  // namespace zarn::platform_words

namespace zarn {

// "{tool} is not installed on this computer".
inline std::string not_installed_text(std::string_view tool) {
  return std::string(tool) + " is not installed on " + std::string(platform_words::kThisComputer);
}

}  // namespace zarn
