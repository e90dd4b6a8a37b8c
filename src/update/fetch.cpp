// Downloading the release feed and the update package.
#include "update/fetch.h"

#include "support/http_client.h"
#include "support/http_endpoints.h"
#include "support/user_error.h"
#include "update/update_texts.h"

namespace zarn::update {

namespace {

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
  // Test builds also accept a loopback base.
  if (is_loopback_base(url)) return true;
#endif
  return is_https_address(url);
}

std::string fetch_bytes(const std::string& url, const FetchLimits& limits) {
  if (!is_update_address(url)) throw UserError(texts::kUnsafeAddress);
  HttpRequest request;
  request.url = url;
  // The caller's limits go into the request unchanged: total time, largest reply, and stall time.
  request.timeout = limits.total;
  request.reply_limit = limits.max_bytes;
  request.stall = limits.stall;
  // The feed names the final addresses: no redirect can lead off https.
  HttpReply reply = http_get(request);
  if (!reply.ok()) throw UserError(texts::fetch_failed(reply.error));
  // Only 200 counts; any other status, other 2xx and 3xx included, fails with the number in the
  // sentence.
  if (reply.status != 200)
    throw UserError(texts::fetch_failed("the server answered " + std::to_string(reply.status)));
  return std::move(reply.body);
}

}  // namespace zarn::update
