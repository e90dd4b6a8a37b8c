// The short-lived loopback listener that takes the browser's redirect after the Google sign-in.
#include "publish/redirect_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadPiece = 8192;
// The longest request line taken before a connection is dropped.
constexpr size_t kMaxLine = 16 * 1024;
// More connections than this wait in the backlog until one closes.
constexpr size_t kMaxConnections = 32;

constexpr std::string_view kSuccessPage =
    "<h2>Signed in.</h2><p>You can close this tab and go back to Zarn.</p>";
constexpr std::string_view kFailurePage =
    "<h2>That did not work.</h2><p>Go back to Zarn and try again.</p>";

std::string system_error_text(int err) { return std::strerror(err); }

struct Client {
  int fd;
  std::string line;
  Clock::time_point idle_deadline;
};

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

void send_reply(int fd, const std::string& reply) {
  size_t sent = 0;
  while (sent < reply.size()) {
    ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // failures while writing are ignored
    sent += static_cast<size_t>(n);
  }
}

void send_page(int fd, bool success) {
  std::string_view page = success ? kSuccessPage : kFailurePage;
  send_reply(fd,
             "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
             "Content-Length: " +
                 std::to_string(page.size()) + "\r\n\r\n" + std::string(page));
}

void send_on(int fd, const std::string& location) {
  send_reply(fd,
             "HTTP/1.1 302 Found\r\nLocation: " + location +
                 "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
}

bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The second white-space-separated piece of the request line.
std::string_view request_target(std::string_view line) {
  int piece = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_ascii_space(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !is_ascii_space(line[i])) ++i;
    if (i > start && ++piece == 2) return line.substr(start, i - start);
  }
  return {};
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_value(std::string_view raw) {
  std::string plus(raw);
  for (char& c : plus)
    if (c == '+') c = ' ';
  std::string out;
  out.reserve(plus.size());
  for (size_t i = 0; i < plus.size(); ++i) {
    if (plus[i] == '%' && i + 2 < plus.size()) {
      int hi = hex_value(plus[i + 1]), lo = hex_value(plus[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plus[i]);
  }
  return lossy_utf8(out);
}

const std::string* first_value(const std::vector<std::pair<std::string, std::string>>& pairs,
                               std::string_view key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return &v;
  return nullptr;
}

struct Outcome {
  enum { Continue, Code, Refused, OpenedTwice } kind = Continue;
  std::string text;
};

// Answers one complete request line; the caller closes the connection.
Outcome answer_request(int fd, const std::string& line, const std::string& expected_state,
                       const StartPage& start, bool& started) {
  if (!is_valid_utf8(line)) throw UserError("the sign-in redirect was not valid text");
  std::string_view target = request_target(line);
  if (!start.path.empty() && target == start.path) {
    if (started) {
      send_page(fd, false);
      return {Outcome::OpenedTwice, {}};
    }
    started = true;
    send_on(fd, start.location);
    return {};
  }
  size_t mark = target.find('?');
  std::vector<std::pair<std::string, std::string>> pairs;
  if (mark != std::string_view::npos) pairs = query_pairs(target.substr(mark + 1));
  // Only the redirect that carries this sign-in's state answers it, a refusal
  // too: any local process can reach the port.
  const std::string* state = first_value(pairs, "state");
  const bool ours = state != nullptr && *state == expected_state;
  const std::string* code = first_value(pairs, "code");
  send_page(fd, ours && code != nullptr);
  if (ours && code != nullptr) return {Outcome::Code, *code};
  if (const std::string* error = first_value(pairs, "error"); ours && error != nullptr)
    return {Outcome::Refused, *error};
  return {};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    size_t eq = piece.find('=');
    if (eq != std::string_view::npos)
      pairs.emplace_back(std::string(piece.substr(0, eq)), decode_value(piece.substr(eq + 1)));
    start = end + 1;
  }
  return pairs;
}

std::unique_ptr<RedirectListener> RedirectListener::open() {
  const char* refused = "could not open a local port for the sign-in";
  std::unique_ptr<RedirectListener> listener(new RedirectListener());
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw UserError(refused);
  listener->fd_ = fd;
  int on = 1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0)
    throw UserError(refused);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
    throw UserError(system_error_text(errno));
  listener->port_ = ntohs(bound.sin_port);
  return listener;
}

RedirectListener::~RedirectListener() { close(); }

void RedirectListener::close() {
  close_fd(fd_);
  fd_ = -1;
}

std::string wait_for_sign_in_redirect(RedirectListener& listener, const std::string& expected_state,
                                      const StartPage& start, std::chrono::milliseconds wait,
                                      std::chrono::milliseconds idle_limit) {
  const Clock::time_point deadline = Clock::now() + wait;
  bool started = false;
  std::vector<Client> connections;
  auto close_all = [&] {
    for (auto& c : connections) close_fd(c.fd);
    connections.clear();
    listener.close();
  };
  try {
    for (;;) {
      Clock::time_point now = Clock::now();
      if (now >= deadline) throw UserError("the sign-in timed out");

      // Silent connections are dropped; they never hold the wait.
      for (size_t i = 0; i < connections.size();) {
        if (now >= connections[i].idle_deadline) {
          close_fd(connections[i].fd);
          connections.erase(connections.begin() + static_cast<long>(i));
        } else {
          ++i;
        }
      }

      std::vector<pollfd> fds;
      bool take_new = connections.size() < kMaxConnections;
      if (take_new) fds.push_back({listener.fd(), POLLIN, 0});
      Clock::time_point wake = deadline;
      for (const auto& c : connections) {
        fds.push_back({c.fd, POLLIN, 0});
        wake = std::min(wake, c.idle_deadline);
      }
      auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
      int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(left, 0)));
      if (ready < 0) {
        if (errno == EINTR) continue;
        throw UserError(system_error_text(errno));
      }
      if (ready == 0) continue;

      size_t first_conn = take_new ? 1 : 0;
      std::vector<size_t> finished;  // connections whose request line is complete
      std::vector<size_t> dropped;
      for (size_t k = first_conn; k < fds.size(); ++k) {
        if (fds[k].revents == 0) continue;
        size_t i = k - first_conn;
        Client& c = connections[i];
        char piece[kReadPiece];
        ssize_t n = ::recv(c.fd, piece, sizeof piece, 0);
        if (n < 0) {
          if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
          dropped.push_back(i);  // a reset connection is not the redirect
          continue;
        }
        if (n == 0) {
          finished.push_back(i);
          continue;
        }
        c.line.append(piece, static_cast<size_t>(n));
        size_t lf = c.line.find('\n');
        if (lf != std::string::npos) {
          c.line.resize(lf + 1);
          finished.push_back(i);
        } else if (c.line.size() > kMaxLine) {
          dropped.push_back(i);
        }
      }

      std::optional<Outcome> outcome;
      for (size_t i : dropped) {
        close_fd(connections[i].fd);
        connections[i].fd = -1;
      }
      for (size_t i : finished) {
        Client& c = connections[i];
        if (!outcome) {
          Outcome o = answer_request(c.fd, c.line, expected_state, start, started);
          if (o.kind != Outcome::Continue) outcome = o;
        }
        close_fd(c.fd);
        c.fd = -1;
      }
      std::erase_if(connections, [](const Client& c) { return c.fd < 0; });

      if (outcome) {
        if (outcome->kind == Outcome::Code) {
          close_all();
          return outcome->text;
        }
        if (outcome->kind == Outcome::OpenedTwice)
          throw UserError(
              "the sign-in page was opened twice, so the sign-in was stopped — try again");
        throw UserError("the sign-in was refused: " + outcome->text);
      }

      if (take_new && fds[0].revents != 0) {
        int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
          connections.push_back({fd, {}, Clock::now() + idle_limit});
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK &&
                   errno != ECONNABORTED) {
          throw UserError(system_error_text(errno));
        }
      }
    }
  } catch (...) {
    close_all();
    throw;
  }
}

}  // namespace zarn
