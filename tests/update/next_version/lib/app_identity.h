#pragma once
// The next release of the same program, for the update tests.

namespace zarn {

inline constexpr const char* kAppName = "Zarn";
inline constexpr const char* kAppVersion = "0.2.1";
inline constexpr const char* kAppIdentifier = "app.zarn.Zarn";
inline constexpr const char* kFormerAppIdentifier = "app.zarn.zdx";

}  // namespace zarn
