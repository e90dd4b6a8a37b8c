#pragma once
// One outgoing HTTP request per call (libcurl), with a total time limit and a
// cap on the reply's size. Never logs, never follows redirects.
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zarn {

// One part of a multipart form: a text field, or a file when file_name is set.
struct HttpFormPart {
  std::string name;
  std::string data;
  std::string file_name;
  std::string content_type;
};

struct HttpRequest {
  std::string url;  // the query already encoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                // sent as is unless form is given
  std::vector<HttpFormPart> form;  // when not empty: a multipart body
  std::chrono::milliseconds timeout{30000};
  std::size_t reply_limit = 1 << 20;
  // When set, a transfer below one byte a second for this long is dropped.
  std::chrono::seconds stall{0};
  // Texts that must never show in an error text (tokens, keys, secrets).
  std::vector<std::string> secrets;
};

enum class HttpFailure {
  None,
  Client,  // the client could not be set up
  Send,    // nothing was sent, or no reply came back
  Reply,   // a reply began but did not arrive whole (or was too large)
};

struct HttpReply {
  HttpFailure failure = HttpFailure::None;
  std::string error;  // the client's error text when failed
  long status = 0;
  std::string body;
  bool ok() const { return failure == HttpFailure::None; }
};

HttpReply http_post(const HttpRequest& request);
// The same as a GET: headers and limits as given, no body.
HttpReply http_get(const HttpRequest& request);

// A header value that would break out of its line (CR, LF or NUL).
bool is_unsafe_header_value(std::string_view value);

}  // namespace zarn
