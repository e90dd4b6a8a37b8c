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

// The address the browser is given instead of the authorization page's, which
// holds the state and the challenge: command lines are readable by every
// process. Its first visit is sent on to `location`; a second one means
// someone else read it too, and ends the sign-in.
struct StartPage {
  std::string path;      // "/" and a random token
  std::string location;  // the authorization page
};

// Waits for the redirect whose state matches and answers its code. Every
// other request gets the failure page and the wait goes on; an `error`
// parameter with this state, a second visit of the start page or the deadline
// ends it (UserError). Closes the listener.
std::string wait_for_sign_in_redirect(RedirectListener& listener, const std::string& expected_state,
                                      const StartPage& start, std::chrono::milliseconds wait,
                                      std::chrono::milliseconds idle_limit);

// The pairs of a query in order: keys as sent, values with "+" and "%XX" decoded.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query);

}  // namespace zarn
