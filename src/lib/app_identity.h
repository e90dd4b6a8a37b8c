#pragma once
// The app's name, version and identifiers, in one place.

namespace zarn {

inline constexpr const char* kAppName = "Zarn";
inline constexpr const char* kAppVersion = "0.2.0";
inline constexpr const char* kAppIdentifier = "app.zarn.Zarn";
inline constexpr const char* kFormerAppIdentifier = "app.zarn.zdx";

}  // namespace zarn
