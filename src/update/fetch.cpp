#include "update/fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "support/http_endpoints.h"
#include "support/user_error.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace {

struct Sink {
  std::string body;
  std::size_t limit;
  bool overflow = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->overflow = true;
    return 0;
  }
  sink->body.append(data, n);
  return n;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

bool is_https_address(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.substr(0, kScheme.size()) != kScheme || url.size() == kScheme.size()) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f' || c == '\\') return false;
  char first = url[kScheme.size()];
  return first != '/' && first != '@' && first != ':';
}

}  // namespace

bool is_update_address(std::string_view url) {
#ifdef ZARN_TEST_BUILD
  if (is_loopback_base(url)) return true;
#endif
  return is_https_address(url);
}

std::string fetch_bytes(const std::string& url, const FetchLimits& limits) {
  if (!is_update_address(url)) throw UserError(texts::kUnsafeAddress);
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw UserError(texts::fetch_failed("no HTTP client could be started"));
  CURL* h = easy.get();
  char error_buffer[CURL_ERROR_SIZE] = {0};
  Sink sink{{}, limits.max_bytes};
  bool ok = true;
  auto set = [&](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, url.c_str()));
#ifdef ZARN_TEST_BUILD
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
#else
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
#endif
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count())));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall.count())));
  // A redirect could lead off https; the feed names the final addresses.
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1"));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink));
  if (!ok) throw UserError(texts::fetch_failed("the HTTP client could not be set up"));
  CURLcode rc = curl_easy_perform(h);
  if (sink.overflow) throw UserError(texts::fetch_failed("it is larger than expected"));
  if (rc != CURLE_OK)
    throw UserError(texts::fetch_failed(*error_buffer != '\0' ? error_buffer : curl_easy_strerror(rc)));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200)
    throw UserError(texts::fetch_failed("the server answered " + std::to_string(status)));
  return std::move(sink.body);
}

}  // namespace zarn::update
