// The Google sign-in end to end: the opener plays the browser against the
// real loopback listener; Google's token endpoint and the identity toolkit
// are loopback fakes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "fakes/services/service_fixture.h"
#include "platform/secret_store.h"
#include "publish/pkce.h"
#include "publish/redirect_listener.h"
#include "support/time_text.h"

namespace zarn::testing {
namespace {

constexpr const char* kClientSecret = "GOCSPX-test-client-secret-123456789";
constexpr const char* kGoogleIdToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln";
constexpr const char* kFirebaseRefresh = "AMf-firebase-refresh-secret";
constexpr std::string_view kSuccessPage =
    "<h2>Signed in.</h2><p>You can close this tab and go back to Zarn.</p>";
constexpr std::string_view kFailurePage =
    "<h2>That did not work.</h2><p>Go back to Zarn and try again.</p>";

// Returns -1 when nothing accepts on the port, which later checks use to show that a listener has
// closed.
int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the peer closes, or gives up after the limit.
std::string read_to_end(int fd, int limit_ms = 10000) {
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // On timeout the marker <no end> is appended, so an empty result means the peer closed without
    // sending anything.
    if (::poll(&p, 1, limit_ms) <= 0) return out + "<no end>";
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // A recv result of 0 or an error ends the read with what has arrived so far.
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Makes one GET per connection and reads until the listener closes it; a refused connection yields
// <no connection> instead of a reply.
std::string http_exchange(int port, const std::string& target) {
  int fd = connect_loopback(port);
  if (fd < 0) return "<no connection>";
  std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply = read_to_end(fd);
  ::close(fd);
  return reply;
}

// Builds the exact bytes expected from the listener for a page, so replies are compared whole,
// headers included.
std::string page_reply(std::string_view page) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
         "Content-Length: " +
         std::to_string(page.size()) + "\r\n\r\n" + std::string(page);
}

// Everything one opening of the browser saw; its browser thread fills it, and it is read only
// after join.
struct Visit {
  std::string opened;  // what the browser was given
  std::string start;   // its path
  std::string start_reply;
  std::string url;  // where it was sent on
  std::string redirect_uri;
  std::string state;
  std::string challenge;
  int port = 0;
  std::vector<std::string> replies;
  // True when the listener closed the connection the script held open without sending.
  bool idle_closed_by_listener = false;
};

// Plays the user's browser: gets the authorization address from the opener
// and runs a script against the redirect listener on its own thread.
class Browser {
 public:
  using Script = std::function<void(Visit&)>;
  // Hooks the opener so each opening records a visit. For a loopback address it also starts a
  // thread that fetches the start path, reads redirect_uri, state and code_challenge from the
  // Location it is sent on to, and then hands the visit to the script.
  Browser(BrowserOpener& opener, Script script) : script_(std::move(script)) {
    opener.on_open = [this](const std::string& url) {
      std::lock_guard<std::mutex> guard(mutex_);
      visits_.push_back(std::make_unique<Visit>());
      Visit* v = visits_.back().get();
      v->opened = url;
      const std::string local = "http://127.0.0.1:";
      size_t slash = url.find('/', local.size());
      // A non-loopback address, or one with no path, leaves a visit with only opened set and no
      // thread.
      if (url.rfind(local, 0) != 0 || slash == std::string::npos) return;
      v->port = std::stoi(url.substr(local.size(), slash - local.size()));
      v->start = url.substr(slash);
      // The listener answers once it waits, after this returns: the page is opened on the browser's
      // own thread.
      threads_.emplace_back([this, v] {
        v->start_reply = http_exchange(v->port, v->start);
        size_t at = v->start_reply.find("\r\nLocation: ");
        if (at != std::string::npos) {
          // 12 skips the CR LF and "Location: ", leaving at on the address itself.
          at += 12;
          v->url = v->start_reply.substr(at, v->start_reply.find("\r\n", at) - at);
        }
        // With no Location, url is empty and find('?') + 1 wraps to 0, so no pairs are read.
        for (const auto& [k, value] : query_pairs(v->url.substr(v->url.find('?') + 1))) {
          if (k == "redirect_uri") v->redirect_uri = value;
          if (k == "state") v->state = value;
          if (k == "code_challenge") v->challenge = value;
        }
        script_(*v);
      });
    };
  }
  ~Browser() { join(); }
  // Threads are swapped out under the lock and joined outside it, because on_open takes the same
  // lock and may still be running.
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }
  // Joins first so the visit's fields are complete before they are read.
  Visit& visit(size_t i = 0) {
    join();
    return *visits_.at(i);
  }
  size_t visits() {
    join();
    return visits_.size();
  }

 private:
  Script script_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Visit>> visits_;
  std::vector<std::thread> threads_;
};

class SignInTest : public ServiceTest {
 protected:
  // Configures publishing and seeds the client secret with surrounding whitespace; the token form
  // later shows it trimmed. Google's token endpoint and the toolkit answer success by default, so
  // each test overrides only the step it studies.
  void SetUp() override {
    ServiceTest::SetUp();
    configure_publishing();
    keyring->seed(kGoogleClientSecretItem, std::string("  ") + kClientSecret + "\n");
    // The id token in this reply is what the toolkit request must forward.
    google.route("/token", [](const FakeRequest&) {
      return FakeReply{200, dump(json{{"id_token", kGoogleIdToken}, {"access_token", "ya29.x"}})};
    });
    firebase.route("/v1/accounts:signInWithIdp", [](const FakeRequest&) {
      return FakeReply{200, dump(json{{"refreshToken", kFirebaseRefresh},
                                      {"idToken", "fb-id"},
                                      {"email", "ada@example.com"},
                                      {"localId", "uid-1"},
                                      {"displayName", "  Ada Lovelace "},
                                      {"photoUrl", "https://photos.example/ada.png"}})};
    });
  }

  // Nothing of a failed sign-in before its token step is left behind.
  void expect_nothing_stored(const CallResult& r) {
    EXPECT_FALSE(keyring->peek(kFirebaseRefreshTokenItem).has_value());
    EXPECT_FALSE(get_setting(store(), "publishing_account").has_value());
    EXPECT_FALSE(get_setting(store(), "account_ever").has_value());
    EXPECT_EQ(t.events.count(), 0);
    // No error sentence may contain the client secret, the Google id token or the Firebase refresh
    // token.
    for (const char* secret : {kClientSecret, kGoogleIdToken, kFirebaseRefresh})
      EXPECT_EQ(r.error.find(secret), std::string::npos);
  }
};

// The stored profile name You is replaced by the toolkit's trimmed display name, while the
// timezone is kept.
TEST_F(SignInTest, BrowserRoundTripWithStrayRequests) {
  put_setting(store(), "profile", json{{"name", "You"}, {"timezone", "Europe/Paris"}});
  Browser browser(*opener, [](Visit& v) {
    int idle = connect_loopback(v.port);  // a spare connection that never speaks
    v.replies.push_back(http_exchange(v.port, "/favicon.ico"));
    // Flips the state's last character, so this request carries a state that differs from this
    // sign-in's.
    std::string wrong = v.state;
    wrong.back() = wrong.back() == 'A' ? 'B' : 'A';
    v.replies.push_back(http_exchange(v.port, "/?code=stolen&state=" + wrong));
    v.replies.push_back(http_exchange(v.port, "/?state=" + v.state));     // no code
    v.replies.push_back(http_exchange(v.port, "/?error=access_denied"));  // not this sign-in's
    v.replies.push_back(http_exchange(
        v.port,
        "/?scope=email%20openid&code=4%2F0A+b&authuser=0&state=" + v.state + "&prompt=consent"));
    // The listener closes the silent connection too once it is done.
    v.idle_closed_by_listener = read_to_end(idle, 10000).empty();
    ::close(idle);
  });

  // The sign-in returns only after the real redirect, so none of the stray requests before it may
  // end it.
  CallResult r = run("publish_sign_in");
  ASSERT_TRUE(r.ok) << r.error;
  Visit& v = browser.visit();

  // The browser was given a one-time local address, which sent it on to the
  // authorization address: the state and the challenge are on no command line.
  EXPECT_EQ(v.opened, "http://127.0.0.1:" + std::to_string(v.port) + v.start);
  EXPECT_EQ(v.start.size(), 23u);
  // The listener answers the start path with 302 Found, and the checks below read everything else
  // from its Location.
  EXPECT_EQ(v.start_reply.rfind("HTTP/1.1 302 Found\r\n", 0), 0u) << v.start_reply;
  // The authorization address.
  std::string auth_prefix = "https://accounts.google.invalid/o/oauth2/v2/auth?client_id=";
  EXPECT_EQ(v.url.substr(0, auth_prefix.size()), auth_prefix);
  EXPECT_NE(v.url.find("&response_type=code&scope=openid%20email%20profile&code_challenge="),
            std::string::npos);
  EXPECT_NE(v.url.find("&code_challenge_method=S256&state="), std::string::npos);
  EXPECT_NE(v.url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A" + std::to_string(v.port) + "&"),
            std::string::npos);
  // The authorization address ends with prompt=select_account, which with its '&' is 22
  // characters.
  EXPECT_EQ(v.url.substr(v.url.size() - 22), "&prompt=select_account");
  EXPECT_EQ(v.redirect_uri, "http://127.0.0.1:" + std::to_string(v.port));
  // The state and challenge lengths match random_token(16) and a SHA-256 challenge.
  EXPECT_EQ(v.state.size(), 22u);
  EXPECT_EQ(v.challenge.size(), 43u);

  // Only the real redirect got the success page.
  ASSERT_EQ(v.replies.size(), 5u);
  // The four stray requests, including one with a code but the wrong state, each get the failure
  // page.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(v.replies[i], page_reply(kFailurePage)) << i;
  EXPECT_EQ(v.replies[4], page_reply(kSuccessPage));
  EXPECT_TRUE(v.idle_closed_by_listener);
  // After the sign-in ends, nothing accepts on the port.
  EXPECT_EQ(connect_loopback(v.port), -1) << "the listener outlived the sign-in";

  // The code exchange: pairs in order, the code decoded once and escaped again,
  // and a verifier that matches the challenge the browser saw.
  auto exchanges = google.requests_to("/token");
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(exchanges[0].header("content-type"), "application/x-www-form-urlencoded");
  auto form = parse_form(exchanges[0].body);
  // Six pairs in a fixed order: the secret arrives trimmed, and the code's '+' was decoded to a
  // space and escaped again as %20.
  ASSERT_EQ(form.size(), 6u);
  EXPECT_EQ(form[0], (std::pair<std::string, std::string>{"client_id", kTestClientId}));
  EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"client_secret", kClientSecret}));
  EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"code", "4/0A b"}));
  EXPECT_EQ(form[3].first, "code_verifier");
  EXPECT_EQ(form[3].second.size(), 86u);
  // The verifier is 86 characters and hashes to the challenge the browser carried.
  EXPECT_EQ(code_challenge(form[3].second), v.challenge);
  EXPECT_EQ(form[4], (std::pair<std::string, std::string>{"grant_type", "authorization_code"}));
  EXPECT_EQ(form[5], (std::pair<std::string, std::string>{"redirect_uri", v.redirect_uri}));
  EXPECT_NE(exchanges[0].body.find("&code=4%2F0A%20b&"), std::string::npos);

  // The identity toolkit.
  auto sign_ins = firebase.requests_to("/v1/accounts:signInWithIdp");
  ASSERT_EQ(sign_ins.size(), 1u);
  // The API key travels as the key query parameter, and the Google id token is forwarded inside
  // postBody with the redirect address as requestUri.
  EXPECT_EQ(sign_ins[0].param("key"), kTestApiKey);
  EXPECT_EQ(
      json::parse(sign_ins[0].body),
      (json{{"postBody", std::string("id_token=") + kGoogleIdToken + "&providerId=google.com"},
            {"requestUri", v.redirect_uri},
            {"returnSecureToken", true},
            {"returnIdpCredential", true}}));

  // What was kept.
  EXPECT_EQ(keyring->peek(kFirebaseRefreshTokenItem), kFirebaseRefresh);
  json account = r.value;
  EXPECT_EQ(account["email"], "ada@example.com");
  EXPECT_EQ(account["uid"], "uid-1");
  // The account keeps the display name untrimmed, while the profile below gets it trimmed.
  EXPECT_EQ(account["name"], "  Ada Lovelace ");
  EXPECT_EQ(account["photo"], "https://photos.example/ada.png");
  // The sign-in time and the verified time are the same parseable time text.
  EXPECT_EQ(account["signedInAt"], account["verifiedAt"]);
  EXPECT_TRUE(parse_time_text_ms(account["signedInAt"].get<std::string>()).has_value());
  EXPECT_EQ(get_setting(store(), "publishing_account").value(), account);
  EXPECT_EQ(get_setting(store(), "profile").value(),
            (json{{"name", "Ada Lovelace"}, {"timezone", "Europe/Paris"}}));
  // account_ever becomes true, and the success emits one event.
  EXPECT_EQ(get_setting(store(), "account_ever").value(), json(true));
  EXPECT_EQ(t.events.count(), 1);
}

// With a 200 ms idle limit the listener closes a connection that never speaks and goes on waiting,
// so the redirect sent afterwards still succeeds.
TEST_F(SignInTest, ASilentConnectionIsDroppedAndTheWaitGoesOn) {
  limits.sign_in_idle = std::chrono::milliseconds(200);
  set_service_limits_for_tests(limits);
  Browser browser(*opener, [](Visit& v) {
    int idle = connect_loopback(v.port);
    v.idle_closed_by_listener = read_to_end(idle, 10000).empty();
    ::close(idle);
    v.replies.push_back(http_exchange(v.port, "/?code=c&state=" + v.state));
  });
  CallResult r = run("publish_sign_in");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(browser.visit().idle_closed_by_listener);
  EXPECT_EQ(browser.visit().replies.at(0), page_reply(kSuccessPage));
}

// A blank, missing or non-string profile name takes the display name, and Grace stays. You stays
// when the display name is blank or absent, yet gives way to a real one, as the round trip shows.
// A profile that is not an object is left untouched.
TEST_F(SignInTest, ProfileNameRule) {
  struct Case {
    std::optional<json> profile;
    json display_name;  // null: the toolkit sends none
    std::optional<json> expected;
  };
  std::vector<Case> cases = {
      {std::nullopt, "Ada", json{{"name", "Ada"}}},
      {json{{"name", ""}}, "Ada", json{{"name", "Ada"}}},
      {json{{"name", 3}}, "Ada", json{{"name", "Ada"}}},
      {json{{"name", "Grace"}}, "Ada", json{{"name", "Grace"}}},
      {json{{"name", "You"}}, "   ", json{{"name", "You"}}},
      {json{{"name", "You"}}, nullptr, json{{"name", "You"}}},
      {json("not an object"), "Ada", json("not an object")},
  };
  // One browser serves every case, and each sign-in adds its own visit.
  Browser browser(*opener, [](Visit& v) { http_exchange(v.port, "/?code=c&state=" + v.state); });
  for (const auto& c : cases) {
    // A fresh app per case starts without a profile, and its store gets its own publishing
    // setting.
    TestApp fresh;
    if (c.profile) put_setting(*fresh.app.store, "profile", *c.profile);
    put_setting(
        *fresh.app.store, "publishing",
        json{{"projectId", kTestProject}, {"apiKey", kTestApiKey}, {"clientId", kTestClientId}});
    json reply = {{"refreshToken", "rt"}, {"email", "a@b.c"}};
    if (!c.display_name.is_null()) reply["displayName"] = c.display_name;
    firebase.route("/v1/accounts:signInWithIdp", [reply](const FakeRequest&) {
      return FakeReply{200, dump(reply)};
    });
    CallResult r = call(fresh.app, "publish_sign_in");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(get_setting(*fresh.app.store, "profile"), c.expected) << dump(c.display_name);
    // Without a display name, the returned account has a null name.
    if (c.display_name.is_null()) {
      EXPECT_TRUE(r.value["name"].is_null());
    }
  }
}

// Each case ends the sign-in with a sentence, closes the listener and stores nothing; since no
// case delivers a code with the right state, neither Google nor the toolkit is ever called.
TEST_F(SignInTest, RedirectFailures) {
  struct Case {
    const char* what;
    std::function<void(Visit&)> script;
    std::string error;
  };
  std::vector<Case> cases = {
      {"refused", [](Visit& v) { http_exchange(v.port, "/?error=access_denied&state=" + v.state); },
       "the sign-in was refused: access_denied"},
      // Anyone on this computer can reach the port: a refusal without this
      // sign-in's state ends nothing.
      {"refused without state", [](Visit& v) { http_exchange(v.port, "/?error=server+error%21"); },
       "the sign-in timed out"},
      {"refused with another state",
       [](Visit& v) { http_exchange(v.port, "/?error=access_denied&state=" + v.state + "x"); },
       "the sign-in timed out"},
      {"the start page opened again",
       [](Visit& v) { v.replies.push_back(http_exchange(v.port, v.start)); },
       "the sign-in page was opened twice, so the sign-in was stopped — try again"},
      {"nothing after the start page", [](Visit&) {}, "the sign-in timed out"},
      {"a silent connection only",
       [](Visit& v) {
         // This connection never sends, so only the end of the overall wait releases it.
         int fd = connect_loopback(v.port);
         read_to_end(fd, 10000);
         ::close(fd);
       },
       "the sign-in timed out"},
      {"a request line that never ends",
       [](Visit& v) {
         int fd = connect_loopback(v.port);
         // 20000 bytes with no line end; the listener must not finish on it, and the sign-in still
         // ends by timing out.
         std::string junk(20000, 'a');
         ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
         read_to_end(fd, 10000);
         ::close(fd);
       },
       "the sign-in timed out"},
  };
  // With the idle limit above the wait, every timeout here comes from the overall wait rather than
  // from a dropped connection.
  limits.sign_in_wait = std::chrono::milliseconds(600);
  limits.sign_in_idle = std::chrono::milliseconds(5000);  // longer than the wait
  set_service_limits_for_tests(limits);
  for (const auto& c : cases) {
    // A new browser per case rehooks the opener, so each case's script answers its own sign-in;
    // the old one joins its thread when it goes out of scope.
    Browser browser(*opener, c.script);
    CallResult r = run("publish_sign_in");
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    Visit& v = browser.visit();
    EXPECT_EQ(connect_loopback(v.port), -1) << c.what << ": the listener is still open";
    expect_nothing_stored(r);
  }
  EXPECT_TRUE(google.requests().empty());
  EXPECT_TRUE(firebase.requests().empty());
}

// Google's token errors give its error_description, or unknown error; the toolkit's give
// error.message, or unknown error; a reply that is not JSON gets its own sentence whatever its
// status.
TEST_F(SignInTest, ExchangeFailures) {
  struct Case {
    const char* what;
    FakeReply token;
    FakeReply toolkit;
    std::string error;
  };
  FakeReply good_toolkit{200, dump(json{{"refreshToken", "rt"}})};
  FakeReply good_token{200, dump(json{{"id_token", kGoogleIdToken}})};
  std::vector<Case> cases = {
      {"token refused",
       {400, R"({"error":"invalid_grant","error_description":"Bad Request"})"},
       good_toolkit,
       "Google did not return an identity: Bad Request"},
      {"token without description",
       {400, R"({"error":"invalid_client"})"},
       good_toolkit,
       "Google did not return an identity: unknown error"},
      {"token page of HTML",
       {500, "<html><h1>Internal error</h1></html>", "text/html"},
       good_toolkit,
       "the reply was not JSON"},
      {"toolkit refused",
       good_token,
       {400, R"({"error":{"code":400,"message":"INVALID_IDP_RESPONSE"}})"},
       "Firebase refused the sign-in: INVALID_IDP_RESPONSE"},
      {"toolkit odd error",
       good_token,
       {400, R"({"error":"text"})"},
       "Firebase refused the sign-in: unknown error"},
      {"toolkit not JSON",
       good_token,
       {200, "refreshToken=rt", "text/plain"},
       "the reply was not JSON"},
  };
  Browser browser(*opener, [](Visit& v) { http_exchange(v.port, "/?code=c&state=" + v.state); });
  for (const auto& c : cases) {
    // The routes capture c by reference, which stays valid while the case's call runs.
    google.route("/token", [&](const FakeRequest&) { return c.token; });
    firebase.route("/v1/accounts:signInWithIdp", [&](const FakeRequest&) { return c.toolkit; });
    CallResult r = run("publish_sign_in");
    EXPECT_EQ(r.error, c.error) << c.what;
    expect_nothing_stored(r);
  }
}

// Each case fails before any browser request: a missing or blank secret, a locked or unavailable
// keyring, or an opener that fails. Only the last reaches the opener, so only it raises the open
// count by one.
TEST_F(SignInTest, RefusedBeforeTheBrowser) {
  struct Case {
    std::optional<std::string> secret;
    MemorySecretStore::Failure mode;
    bool opener_fails;
    std::string error;
  };
  std::vector<Case> cases = {
      {std::nullopt, MemorySecretStore::Failure::None, false,
       "This build has no Google client configured."},
      {"   ", MemorySecretStore::Failure::None, false,
       "This build has no Google client configured."},
      {kClientSecret, MemorySecretStore::Failure::Locked, false, "the keyring is not available"},
      {kClientSecret, MemorySecretStore::Failure::Unavailable, false,
       "the keyring is not available"},
      {kClientSecret, MemorySecretStore::Failure::None, true, "could not open your browser"},
  };
  for (const auto& c : cases) {
    // The failure mode is cleared first so that remove and seed succeed, set for the call, then
    // cleared again so expect_nothing_stored can peek.
    keyring->set_failure(MemorySecretStore::Failure::None);
    keyring->remove(kGoogleClientSecretItem);
    if (c.secret) keyring->seed(kGoogleClientSecretItem, *c.secret);
    keyring->set_failure(c.mode);
    opener->fail_with(c.opener_fails ? std::optional<std::string>("no application can open that")
                                     : std::nullopt);
    size_t opened = opener->opened();
    CallResult r = run("publish_sign_in");
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(opener->opened(), opened + (c.opener_fails ? 1 : 0));
    keyring->set_failure(MemorySecretStore::Failure::None);
    expect_nothing_stored(r);
  }
}

// The redirect completes but the refresh token cannot be written; the sign-in then fails and
// leaves no account, no account_ever and no event.
TEST_F(SignInTest, TokenThatCannotBeStored) {
  Browser browser(*opener, [](Visit& v) { http_exchange(v.port, "/?code=c&state=" + v.state); });
  keyring->set_failure(MemorySecretStore::Failure::WriteFails);
  CallResult r = run("publish_sign_in");
  EXPECT_EQ(r.error, "could not write to the keyring");
  keyring->set_failure(MemorySecretStore::Failure::None);
  expect_nothing_stored(r);
}

// Two concurrent sign-ins each get their own port, state and code, and both succeed.
TEST_F(SignInTest, TwoSignInsAtOnceHaveTheirOwnListeners) {
  std::atomic<int> waiting{0};
  Browser browser(*opener, [&](Visit& v) {
    // Answer only once both listeners are up, so the waits overlap.
    ++waiting;
    // Waits up to 1000 × 10 ms = 10 s for both scripts to start, so neither redirect is sent until
    // both listeners are waiting.
    for (int i = 0; i < 1000 && waiting.load() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The code embeds the port, so the two token exchanges can be told apart.
    v.replies.push_back(
        http_exchange(v.port, "/?code=c-" + std::to_string(v.port) + "&state=" + v.state));
  });
  ThreadedApp threaded(t.app);
  auto first = threaded.call_async("publish_sign_in");
  auto second = threaded.call_async("publish_sign_in");
  CallResult a = first.get(), b = second.get();
  EXPECT_TRUE(a.ok) << a.error;
  EXPECT_TRUE(b.ok) << b.error;
  ASSERT_EQ(browser.visits(), 2u);
  EXPECT_NE(browser.visit(0).port, browser.visit(1).port);
  EXPECT_NE(browser.visit(0).state, browser.visit(1).state);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(browser.visit(i).replies.at(0), page_reply(kSuccessPage));
  std::set<std::string> codes;
  // Index 2 of the fixed form order is the code; two distinct codes show that each exchange used
  // its own redirect.
  for (const auto& req : google.requests_to("/token"))
    codes.insert(parse_form(req.body).at(2).second);
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_EQ(t.events.count(), 2);
}

}  // namespace
}  // namespace zarn::testing
