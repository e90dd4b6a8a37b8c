#pragma once
// Base addresses of the outside services and the time limits of their calls.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zarn {

struct ServiceEndpoints {
  std::string google_auth;       // + "/o/oauth2/v2/auth", opened in the browser
  std::string google_token;      // + "/token"
  std::string identity_toolkit;  // + "/v1/accounts:signInWithIdp"
  std::string secure_token;      // + "/v1/token"
  std::string functions;         // template with {region} and {projectId}
  std::string voice;             // the speech service's base
};

struct ServiceLimits {
  std::chrono::milliseconds identity{30000};
  std::chrono::milliseconds voice{60000};
  std::chrono::milliseconds functions{120000};
  std::chrono::milliseconds sign_in_wait{300000};
  // A connection to the redirect listener that stays silent this long is dropped.
  std::chrono::milliseconds sign_in_idle{10000};
};

ServiceEndpoints default_service_endpoints();
// What the process uses: the defaults, or in test builds the overrides.
ServiceEndpoints service_endpoints();
ServiceLimits service_limits();

// The address of a callable function; region and project must be checked first.
std::string function_url(const ServiceEndpoints& endpoints, std::string_view region,
                         std::string_view project_id, std::string_view name);

#ifdef ZARN_TEST_BUILD
// Test builds only: ZDX_TEST_ENDPOINTS (a JSON object naming googleAuth,
// googleToken, identityToolkit, secureToken, functions, voice) may point
// services at loopback; ZDX_TEST_SIGN_IN_WAIT_MS and ZDX_TEST_SIGN_IN_IDLE_MS
// shorten the sign-in. Anything but http://127.0.0.1:PORT or http://[::1]:PORT
// (with an optional path) is ignored.
ServiceEndpoints apply_test_endpoints(ServiceEndpoints base, std::string_view override_json);
bool is_loopback_base(std::string_view base);
void set_service_endpoints_for_tests(const ServiceEndpoints& endpoints);
void set_service_limits_for_tests(const ServiceLimits& limits);
#endif

}  // namespace zarn
