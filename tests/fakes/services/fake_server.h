#pragma once
// In-process stand-ins for the outside services: an HTTP server on
// 127.0.0.1 that records every request and answers from scripted handlers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zarn::testing {

struct FakePart {
  std::string name, file_name, content_type, data;
};

struct FakeRequest {
  std::string method, path, target;                 // target: as sent, not decoded
  std::multimap<std::string, std::string> query;    // decoded
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;                                 // empty for multipart
  std::vector<FakePart> parts;                      // multipart, in the order sent
  std::string header(const std::string& name) const;
  std::string param(const std::string& name) const;
};

struct FakeReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::size_t stream_bytes = 0;  // streams this many bytes instead of body
  bool hang = false;             // never answers (until the server stops)
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  std::string base() const;  // http://127.0.0.1:PORT
  int port() const;
  // Answers POSTs to exactly this path; other paths get 404.
  void route(const std::string& path, FakeHandler handler);
  std::vector<FakeRequest> requests() const;
  std::vector<FakeRequest> requests_to(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Form bodies as the fakes read them: pairs in order, decoded.
std::vector<std::pair<std::string, std::string>> parse_form(const std::string& body);
std::string read_file_bytes(const std::string& path);

}  // namespace zarn::testing
