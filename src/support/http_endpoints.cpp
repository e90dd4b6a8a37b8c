// Base addresses of the outside services and the time limits of their calls.
#include "support/http_endpoints.h"

#include <cstdlib>
#include <mutex>

#include "zarn_build_services.h"

#ifdef ZARN_TEST_BUILD
#include "support/failure_note.h"
#include "support/json.h"
#endif

namespace zarn {

ServiceEndpoints default_service_endpoints() {
  return ServiceEndpoints{
      "https://accounts.google.com",
      "https://oauth2.googleapis.com",
      "https://identitytoolkit.googleapis.com",
      "https://securetoken.googleapis.com",
      "https://{region}-{projectId}.cloudfunctions.net",
      ZARN_BUILD_VOICE_API_BASE,
  };
}

std::string function_url(const ServiceEndpoints& endpoints, std::string_view region,
                         std::string_view project_id, std::string_view name) {
  std::string url = endpoints.functions;
  auto put = [&](std::string_view mark, std::string_view value) {
    size_t at = url.find(mark);
    if (at != std::string::npos) url.replace(at, mark.size(), value);
  };
  put("{region}", region);
  put("{projectId}", project_id);
  return url + "/" + std::string(name);
}

#ifndef ZARN_TEST_BUILD

ServiceEndpoints service_endpoints() { return default_service_endpoints(); }
ServiceLimits service_limits() { return ServiceLimits{}; }

#else

namespace {

std::mutex g_mutex;
std::optional<ServiceEndpoints> g_endpoints;
std::optional<ServiceLimits> g_limits;

std::optional<long> env_ms(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v <= 0) return std::nullopt;
  return v;
}

}  // namespace

bool is_loopback_base(std::string_view base) {
  std::string_view rest;
  for (std::string_view host : {"http://127.0.0.1:", "http://[::1]:"}) {
    if (base.substr(0, host.size()) == host) {
      rest = base.substr(host.size());
      break;
    }
  }
  if (rest.empty()) return false;
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits > 5) return false;
  rest.remove_prefix(digits);
  if (rest.empty()) return true;
  if (rest.front() != '/') return false;
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= ' ' || c == '?' || c == '#' || c == '\x7f') return false;
  return true;
}

ServiceEndpoints apply_test_endpoints(ServiceEndpoints base, std::string_view override_json) {
  json o;
  try {
    o = parse_json(override_json);
  } catch (const std::exception&) {
    note_failure("read the test endpoints");
    return base;
  }
  auto take = [&](const char* key, std::string& field) {
    auto v = opt_text(o, key);
    if (v && is_loopback_base(*v)) field = *v;
  };
  take("googleAuth", base.google_auth);
  take("googleToken", base.google_token);
  take("identityToolkit", base.identity_toolkit);
  take("secureToken", base.secure_token);
  take("functions", base.functions);
  take("voice", base.voice);
  return base;
}

ServiceEndpoints service_endpoints() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_endpoints) {
    const char* text = std::getenv("ZDX_TEST_ENDPOINTS");
    g_endpoints = text == nullptr ? default_service_endpoints()
                                  : apply_test_endpoints(default_service_endpoints(), text);
  }
  return *g_endpoints;
}

ServiceLimits service_limits() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_limits) {
    ServiceLimits limits;
    if (auto v = env_ms("ZDX_TEST_SIGN_IN_WAIT_MS"))
      limits.sign_in_wait = std::chrono::milliseconds(*v);
    if (auto v = env_ms("ZDX_TEST_SIGN_IN_IDLE_MS"))
      limits.sign_in_idle = std::chrono::milliseconds(*v);
    g_limits = limits;
  }
  return *g_limits;
}

void set_service_endpoints_for_tests(const ServiceEndpoints& endpoints) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_endpoints = endpoints;
}

void set_service_limits_for_tests(const ServiceLimits& limits) {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_limits = limits;
}

#endif

}  // namespace zarn
