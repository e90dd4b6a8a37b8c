/*
 * Holds every sentence the updater throws as UserError text: minisign.cpp, release_feed.cpp,
 * updater.cpp, package_extract.cpp and user_install.cpp use the constants. Three inline helpers
 * build sentences around a detail supplied by the caller. The caller passes the detail without
 * final punctuation, and each helper adds the period.
 */
#pragma once
// The updater's sentences, kept in one place.
#include <string>
#include <string_view>

namespace zarn::update::texts {

inline constexpr const char* kBadSignature = "The update's signature could not be read.";
inline constexpr const char* kOtherKey = "The update is signed with another key.";
inline constexpr const char* kSignatureMismatch = "The update does not match its signature.";
inline constexpr const char* kCommentMismatch = "The update's signed comment has been changed.";
inline constexpr const char* kBadKey = "The update key of this build could not be read.";
inline constexpr const char* kBadFeed = "The update feed could not be read.";
inline constexpr const char* kStaleFeed = "The update feed is out of date.";
inline constexpr const char* kUnsafeAddress = "The update address is not a secure address.";
inline constexpr const char* kNotNewer = "The update is not newer than this version.";
inline constexpr const char* kNoRelease = "Check for an update first.";
inline constexpr const char* kNothingDownloaded = "Download the update first.";
inline constexpr const char* kOff = "This copy of Zarn does not update itself.";
inline constexpr const char* kBadArchive = "The update package could not be unpacked.";
inline constexpr const char* kUnsafeEntry =
    "The update package holds a path that leaves its folder.";
inline constexpr const char* kNoProgram = "The update package does not hold the program.";
inline constexpr const char* kNotWritable =
    "This copy of Zarn cannot update itself: its folder is not writable.";
inline constexpr const char* kBusy = "An update is already under way.";

// For example, signed_for_other("version", "1.2.0", "1.3.0") gives "The update is signed for
// version 1.2.0, not 1.3.0."
inline std::string signed_for_other(std::string_view what, std::string_view signed_value,
                                    std::string_view announced) {
  return "The update is signed for " + std::string(what) + " " + std::string(signed_value) +
         ", not " + std::string(announced) + ".";
}
// The reason is inserted as given, for example a strerror text, and the full stop is appended.
inline std::string fetch_failed(std::string_view why) {
  return "The update could not be downloaded: " + std::string(why) + ".";
}
inline std::string install_failed(std::string_view why) {
  // user_install.cpp passes strerror(errno) texts here when making a folder, renaming or linking
  // fails.
  return "The update could not be installed: " + std::string(why) + ".";
}

}  // namespace zarn::update::texts
