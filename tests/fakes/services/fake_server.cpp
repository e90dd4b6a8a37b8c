/*
 * Implements FakeServer: a cpp-httplib server bound to a free loopback port and listening on its
 * own thread, with every POST sent to Impl::handle. handle copies the request into a FakeRequest
 * with lower-cased header names and multipart parts kept apart from the body, records it and picks
 * its handler under the mutex, then runs the handler outside the lock and turns the FakeReply into
 * a body, a stream or a hang. route, requests and handle share that mutex, so tests can add routes
 * and read the log while requests arrive. The destructor wakes hung handlers before stopping the
 * server and joining its thread.
 */
#include "fakes/services/fake_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace zarn::testing {

// Looks the name up as given; keys were lower-cased when stored, so callers pass lower case. With
// repeated headers, find gives one of them; with none, an empty string.
std::string FakeRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

std::string FakeRequest::param(const std::string& name) const {
  auto it = query.find(name);
  return it == query.end() ? std::string() : it->second;
}

struct FakeServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Guards routes, seen and stopped; mutable so the const requests() can lock it.
  mutable std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  std::map<std::string, FakeHandler> routes;
  std::vector<FakeRequest> seen;

  void handle(const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader& reader) {
    FakeRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) {
      std::string lower = k;
      // The cast to unsigned char keeps tolower defined for bytes above 0x7F.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      r.headers.emplace(lower, v);
    }
    if (req.is_multipart_form_data()) {
      // Each part's header callback opens a new FakePart, and the data that follows is appended to
      // that last part.
      reader(
          [&](const httplib::MultipartFormData& part) {
            r.parts.push_back({part.name, part.filename, part.content_type, ""});
            return true;
          },
          [&](const char* data, size_t n) {
            r.parts.back().data.append(data, n);
            return true;
          });
    } else {
      reader([&](const char* data, size_t n) {
        r.body.append(data, n);
        return true;
      });
    }
    // The handler is copied under the lock, so a route() replacing it meanwhile does not change
    // this call.
    FakeHandler handler;
    {
      std::lock_guard<std::mutex> guard(mutex);
      // Recorded before any answer, so requests to unknown paths and hung requests still show in
      // requests().
      seen.push_back(r);
      auto it = routes.find(r.path);
      if (it != routes.end()) handler = it->second;
    }
    if (!handler) {
      res.status = 404;
      res.set_content("{\"error\":\"no such path\"}", "application/json");
      return;
    }
    FakeReply reply = handler(r);
    // Blocks this server thread until the destructor sets stopped, then returns without filling in
    // a reply.
    if (reply.hang) {
      std::unique_lock<std::mutex> lock(mutex);
      stopping.wait(lock, [&] { return stopped; });
      return;
    }
    res.status = reply.status;
    if (reply.stream_bytes > 0) {
      // The counter is shared because httplib calls the provider repeatedly. Each call writes up
      // to 64 KiB of 'x': 100000 bytes go out as 65536, then 34464, then done().
      auto left = std::make_shared<size_t>(reply.stream_bytes);
      res.set_chunked_content_provider(reply.content_type, [left](size_t, httplib::DataSink& sink) {
        std::string piece(std::min<size_t>(*left, 64 * 1024), 'x');
        *left -= piece.size();
        // A failed write ends the stream early.
        if (!sink.write(piece.data(), piece.size())) return false;
        if (*left == 0) sink.done();
        return true;
      });
      return;
    }
    res.set_content(reply.body, reply.content_type);
  }
};

FakeServer::FakeServer() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  // The ".*" pattern sends a POST to any path to handle; other methods have no route.
  impl->server.Post(
      ".*", [impl](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) { impl->handle(req, res, reader); });
  // Port 0 would mean no port could be bound; base() and port() report it as stored.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() is a no-op until the loop runs, so the destructor could wait forever.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits at most ten seconds; after that it goes on even if the loop is not running.
  while (!impl->server.is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopped is set and waiters woken first, so hung handlers return and stop() plus join() can
// finish.
FakeServer::~FakeServer() {
  {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    impl_->stopped = true;
  }
  impl_->stopping.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

std::string FakeServer::base() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
int FakeServer::port() const { return impl_->port; }

// Exact path match; a second call for the same path replaces the handler.
void FakeServer::route(const std::string& path, FakeHandler handler) {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->routes[path] = std::move(handler);
}

// Returns a copy taken under the lock, which later requests do not change.
std::vector<FakeRequest> FakeServer::requests() const {
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->seen;
}

std::vector<FakeRequest> FakeServer::requests_to(const std::string& path) const {
  std::vector<FakeRequest> out;
  for (auto& r : requests())
    if (r.path == path) out.push_back(r);
  return out;
}

// Splits on '&' and keeps order and duplicates; pieces without '=' are skipped, and the decoder is
// asked to turn '+' into a space. Example: "a=1&b&c=x+y" gives (a,1), (c,x y).
std::vector<std::pair<std::string, std::string>> parse_form(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> out;
  std::stringstream in(body);
  std::string piece;
  while (std::getline(in, piece, '&')) {
    auto eq = piece.find('=');
    if (eq == std::string::npos) continue;
    out.emplace_back(httplib::detail::decode_url(piece.substr(0, eq), true),
                     httplib::detail::decode_url(piece.substr(eq + 1), true));
  }
  return out;
}

// A missing or unreadable file gives an empty string.
std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

}  // namespace zarn::testing
