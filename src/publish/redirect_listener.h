#pragma once
// The short-lived loopback listener that takes the browser's redirect after
// the Google sign-in.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

class RedirectListener {
 public:
  // Bound to 127.0.0.1 on a port the system picks. Throws UserError.
  static std::unique_ptr<RedirectListener> open();
  ~RedirectListener();
  RedirectListener(const RedirectListener&) = delete;
  RedirectListener& operator=(const RedirectListener&) = delete;

  int port() const { return port_; }
  int fd() const { return fd_; }
  void close();

 private:
  RedirectListener() = default;
  int fd_ = -1;
  int port_ = 0;
};

// Waits for the redirect whose state matches and answers its code. Every
// other request gets the failure page and the wait goes on; an `error`
// parameter or the deadline ends it (UserError). Closes the listener.
std::string wait_for_sign_in_redirect(RedirectListener& listener, const std::string& expected_state,
                                      std::chrono::milliseconds wait,
                                      std::chrono::milliseconds idle_limit);

// The pairs of a query in order: keys as sent, values with "+" and "%XX" decoded.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query);

}  // namespace zarn
