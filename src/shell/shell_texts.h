/*
 * Holds the fixed failure sentences the shell returns to the page, plus three builders that splice
 * a command, window or reason into a sentence. The constants are inline constexpr pointers, so
 * every file that includes this header shares one definition. Callers pass them to reply.fail or
 * wrap them in UserError.
 */
#pragma once
// The shell's own sentences, kept in one place.
#include <string>
#include <string_view>

namespace zarn::shell::texts {

inline constexpr const char* kWrongKey =
    "the call was refused because it does not carry this window's key";
inline constexpr const char* kOtherOrigin =
    "the call was refused because the page does not belong to the app";
inline constexpr const char* kMalformedCall = "the call was not understood";
inline constexpr const char* kStillStarting = "the app is still starting";
inline constexpr const char* kUrlOutOfScope =
    "only mailto:, tel:, http: and https: addresses can be opened";
inline constexpr const char* kOpenerMissing = "opening addresses and folders is not available yet";
inline constexpr const char* kNeedsTitle = "a notification needs a title";
inline constexpr const char* kNeedsUrl = "an address to open is needed";
inline constexpr const char* kNeedsPath = "a path to reveal is needed";
inline constexpr const char* kRevealOutside = "only items in the data folder can be shown";

// not_allowed("plugin:process|exit", "main") gives "plugin:process|exit is not allowed on window
// main".
inline std::string not_allowed(std::string_view command, std::string_view window) {
  return std::string(command) + " is not allowed on window " + std::string(window);
}
inline std::string notifications_unavailable(std::string_view why) {
  return "notifications are not available: " + std::string(why);
}
inline std::string restart_failed(std::string_view why) {
  return "the app could not restart: " + std::string(why);
}

}  // namespace zarn::shell::texts
