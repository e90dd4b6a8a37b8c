// One outgoing HTTP request per call (libcurl), with a time limit and a cap on the reply.
#include "support/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace zarn {

namespace {

constexpr const char* kHeaderRefused = "a header value is not valid";
constexpr const char* kTooLarge = "the reply was larger than expected";

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_token_char(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!is_token_char(static_cast<unsigned char>(c))) return false;
  return true;
}

struct Sink {
  std::string* body;
  std::size_t limit;
  bool overflow = false;
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // aborts the transfer
  }
  sink->body->append(data, n);
  return n;
}

// The error text with every secret blotted out.
std::string scrub(std::string text, const std::vector<std::string>& secrets) {
  for (const auto& secret : secrets) {
    if (secret.empty()) continue;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
      text.replace(at, secret.size(), "(hidden)");
  }
  return text;
}

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};

HttpReply failed(HttpFailure kind, std::string text) {
  HttpReply reply;
  reply.failure = kind;
  reply.error = std::move(text);
  return reply;
}

}  // namespace

bool is_unsafe_header_value(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

namespace {

HttpReply perform(const HttpRequest& request, bool post) {
  // Refused before anything is sent: libcurl would put these on the wire raw.
  for (const auto& [name, value] : request.headers)
    if (!is_header_name(name) || is_unsafe_header_value(value))
      return failed(HttpFailure::Send, kHeaderRefused);
  for (const auto& part : request.form)
    if (is_unsafe_header_value(part.name) || is_unsafe_header_value(part.file_name) ||
        is_unsafe_header_value(part.content_type))
      return failed(HttpFailure::Send, kHeaderRefused);

  global_init_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return failed(HttpFailure::Client, "could not start an HTTP client");
  CURL* h = easy.get();

  char error_buffer[CURL_ERROR_SIZE] = {0};
  HttpReply reply;
  Sink sink{&reply.body, request.reply_limit};

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto add_header = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(headers.get(), line.c_str());
    if (next == nullptr) return false;
    headers.release();
    headers.reset(next);
    return true;
  };
  // An empty Expect stops libcurl from pausing for "100 Continue".
  bool headers_ok = add_header("Expect:");
  for (const auto& [name, value] : request.headers)
    headers_ok = headers_ok && add_header(name + ": " + value);
  if (!headers_ok) return failed(HttpFailure::Client, "could not start an HTTP client");

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  if (!request.form.empty()) {
    mime.reset(curl_mime_init(h));
    if (!mime) return failed(HttpFailure::Client, "could not start an HTTP client");
    for (const auto& part : request.form) {
      curl_mimepart* p = curl_mime_addpart(mime.get());
      if (p == nullptr || curl_mime_name(p, part.name.c_str()) != CURLE_OK ||
          curl_mime_data(p, part.data.data(), part.data.size()) != CURLE_OK)
        return failed(HttpFailure::Client, "could not start an HTTP client");
      if (!part.file_name.empty() && curl_mime_filename(p, part.file_name.c_str()) != CURLE_OK)
        return failed(HttpFailure::Client, "could not start an HTTP client");
      if (!part.content_type.empty() && curl_mime_type(p, part.content_type.c_str()) != CURLE_OK)
        return failed(HttpFailure::Client, "could not start an HTTP client");
    }
  }

  bool set_ok = true;
  auto set = [&](CURLcode code) { set_ok = set_ok && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()));
#ifdef ZARN_TEST_BUILD
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"));
#else
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
#endif
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())));
  if (request.stall.count() > 0) {
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
    set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall.count())));
  }
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1"));
  set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink));
  set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
  if (!post) {
    set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  } else if (mime) {
    set(curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get()));
  } else {
    set(curl_easy_setopt(h, CURLOPT_POST, 1L));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())));
    set(curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()));
  }
  if (!set_ok) return failed(HttpFailure::Client, "could not start an HTTP client");

  CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  if (code == CURLE_OK) return reply;

  std::string text = sink.overflow     ? std::string(kTooLarge)
                     : error_buffer[0] ? std::string(error_buffer)
                                       : std::string(curl_easy_strerror(code));
  HttpFailure kind = reply.status == 0 ? HttpFailure::Send : HttpFailure::Reply;
  long status = reply.status;
  reply = failed(kind, scrub(std::move(text), request.secrets));
  reply.status = status;
  return reply;
}

}  // namespace

HttpReply http_post(const HttpRequest& request) { return perform(request, true); }
HttpReply http_get(const HttpRequest& request) { return perform(request, false); }

}  // namespace zarn
