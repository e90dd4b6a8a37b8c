#pragma once
// Downloading the release feed and the update package.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zarn::update {

struct FetchLimits {
  std::size_t max_bytes = 1 << 20;
  std::chrono::milliseconds total{30000};
  // A transfer that stays below one byte a second for this long is dropped.
  std::chrono::seconds stall{60};
};

// Whether the updater may fetch from this address: https, or in test builds
// also plain http on the loopback host.
bool is_update_address(std::string_view url);

// The body of a GET that answered 200; throws UserError with one sentence.
std::string fetch_bytes(const std::string& url, const FetchLimits& limits);

}  // namespace zarn::update
