// Token refresh against the loopback secure-token service, and account_check.
#include <gtest/gtest.h>

#include "fakes/services/service_fixture.h"
#include "platform/secret_store.h"
#include "publish/id_token.h"
#include "publish/publishing_config.h"
#include "support/time_text.h"

namespace zarn::testing {
namespace {

// This value must never appear in error text; the last step of the failure test checks that.
constexpr const char* kRefreshToken = "AMf-refresh-token-secret-1";

// Each test starts with publishing configured and this refresh token in the fake keyring.
class TokenRefreshTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    configure_publishing();
    keyring->seed(kFirebaseRefreshTokenItem, kRefreshToken);
  }
  // Loads the publishing configuration from the store again on each call, so setting changes made
  // mid-test take effect.
  TokenRefresh refresh() { return refresh_id_token(load_publishing_config(store())); }
};

// From the rows: an `id_token` in the body wins even with status 400. TOKEN_EXPIRED, invalid_grant
// and a message starting with INVALID_REFRESH_TOKEN mean Expired with empty text. Any other
// message or error_description is passed through as the text. An empty token, a body that is not
// an object, or HTML gives a text that names the status.
TEST_F(TokenRefreshTest, RepliesTable) {
  struct Case {
    FakeReply reply;
    TokenRefresh::Kind kind;
    std::string text;
  };
  const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
  std::vector<Case> cases = {
      {{200, R"({"id_token":"tok-1","expires_in":"3600"})"}, TokenRefresh::Ok, "tok-1"},
      {{400, R"({"id_token":"tok-2"})"}, TokenRefresh::Ok, "tok-2"},
      {{400, R"({"error":{"code":400,"message":"TOKEN_EXPIRED"}})"}, TokenRefresh::Expired, ""},
      {{400, R"({"error":"invalid_grant","error_description":"Bad Request"})"},
       TokenRefresh::Expired,
       ""},
      {{401, R"({"error":{"message":"INVALID_REFRESH_TOKEN : gone"}})"}, TokenRefresh::Expired, ""},
      {{403, R"({"error":{"message":"USER_DISABLED"}})"}, TokenRefresh::Failed, "USER_DISABLED"},
      {{400, R"({"error_description":"try later"})"}, TokenRefresh::Failed, "try later"},
      {{200, R"({"id_token":""})"}, TokenRefresh::Failed, "Google answered 200"},
      {{200, "[1,2]"}, TokenRefresh::Failed, "Google answered 200"},
      {{502, html, "text/html"}, TokenRefresh::Failed, "Google answered 502"},
      {{500, "<html>oops</html>", "text/html"}, TokenRefresh::Failed, "Google answered 500"},
  };
  for (const auto& c : cases) {
    // Replaces the route on each pass, so every refresh sees only the current row's reply.
    firebase.route("/v1/token", [&](const FakeRequest&) { return c.reply; });
    TokenRefresh got = refresh();
    EXPECT_EQ(got.kind, c.kind) << c.reply.body;
    EXPECT_EQ(got.text, c.text) << c.reply.body;
  }
  // One request per row. The first request shows the API key parameter, the form content type and
  // the form body.
  auto seen = firebase.requests_to("/v1/token");
  ASSERT_EQ(seen.size(), cases.size());
  EXPECT_EQ(seen[0].param("key"), kTestApiKey);
  EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].body, std::string("grant_type=refresh_token&refresh_token=") + kRefreshToken);
  // A refresh never changes what is stored.
  EXPECT_EQ(keyring->write_count(), 0);
  EXPECT_EQ(keyring->peek(kFirebaseRefreshTokenItem), kRefreshToken);
}

// Failures that happen before any request and during one: a keyring read, an oversized reply, a
// timeout, and a port with no listener.
TEST_F(TokenRefreshTest, FailuresOfTheWayThere) {
  // The seeded token is empty and the keyring reports locked. The refresh fails with the no-token
  // text and sends nothing.
  keyring->seed(kFirebaseRefreshTokenItem, "");
  keyring->set_failure(MemorySecretStore::Failure::Locked);
  TokenRefresh got = refresh();
  EXPECT_EQ(got.kind, TokenRefresh::Failed);
  EXPECT_EQ(got.text, "no refresh token in the keyring");
  EXPECT_TRUE(firebase.requests().empty());
  keyring->set_failure(MemorySecretStore::Failure::None);
  keyring->seed(kFirebaseRefreshTokenItem, kRefreshToken);

  // A reply far larger than any token answer is cut off.
  firebase.route("/v1/token", [](const FakeRequest&) {
    FakeReply r;
    // 3 << 20 is 3,145,728 bytes streamed as the reply, which must be cut off with its own text.
    r.stream_bytes = 3 << 20;
    return r;
  });
  got = refresh();
  EXPECT_EQ(got.kind, TokenRefresh::Failed);
  EXPECT_EQ(got.text, "the reply was larger than expected");

  // No answer within the time limit.
  limits.identity = std::chrono::milliseconds(300);
  set_service_limits_for_tests(limits);
  firebase.route("/v1/token", [](const FakeRequest&) {
    FakeReply r;
    r.hang = true;
    return r;
  });
  got = refresh();
  EXPECT_EQ(got.kind, TokenRefresh::Failed);
  EXPECT_NE(got.text.find("timed out"), std::string::npos) << got.text;

  // Nobody listening.
  ServiceEndpoints endpoints = service_endpoints();
  // Nothing listens on port 1, so the connection fails. The failure text must be non-empty and
  // must not contain the refresh token.
  endpoints.secure_token = "http://127.0.0.1:1";
  set_service_endpoints_for_tests(endpoints);
  got = refresh();
  EXPECT_EQ(got.kind, TokenRefresh::Failed);
  EXPECT_FALSE(got.text.empty());
  EXPECT_EQ(got.text.find(kRefreshToken), std::string::npos);
}

// Each test starts with a stored account and a seeded token, so the keyring and the refresh decide
// the state.
class AccountCheckTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    configure_publishing();
    put_setting(store(), "publishing_account", account);
    keyring->seed(kFirebaseRefreshTokenItem, kRefreshToken);
  }
  // Runs the host's `account_check` command, which must itself succeed; the state is in the
  // returned value.
  json check() {
    CallResult r = run("account_check");
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
  }
  const json account = {{"email", "ada@example.com"},
                        {"uid", "u1"},
                        {"name", "Ada"},
                        {"photo", nullptr},
                        {"signedInAt", "2020-01-01T09:00:00+01:00"},
                        {"verifiedAt", "2020-01-01T09:00:00+01:00"}};
};

// A bare string is not taken as an account, so the state is "none". Only the boolean true in
// `account_ever` sets `everSignedIn`; the string "true" does not.
TEST_F(AccountCheckTest, NoAccountIsNone) {
  firebase.route("/v1/token", [](const FakeRequest&) { return id_token_reply(); });
  put_setting(store(), "publishing_account", json("ada@example.com"));
  json got = check();
  EXPECT_EQ(
      got,
      (json{
          {"state", "none"}, {"account", nullptr}, {"everSignedIn", false}, {"configured", true}}));
  put_setting(store(), "publishing_account", nullptr);
  put_setting(store(), "account_ever", true);
  got = check();
  EXPECT_EQ(got["state"], "none");
  EXPECT_EQ(got["everSignedIn"], true);
  put_setting(store(), "account_ever", "true");
  EXPECT_EQ(check()["everSignedIn"], false);
}

// With the keyring unavailable or locked the state is "offline", and with no token it is
// "signed-out". In all three the stored account is returned as it is, nothing is sent, and no
// event is raised.
TEST_F(AccountCheckTest, KeyringRows) {
  struct Case {
    MemorySecretStore::Failure mode;
    bool token;
    const char* state;
  };
  for (const auto& c : {Case{MemorySecretStore::Failure::Unavailable, true, "offline"},
                        Case{MemorySecretStore::Failure::None, false, "signed-out"},
                        Case{MemorySecretStore::Failure::Locked, true, "offline"}}) {
    // The failure mode is cleared before seeding or removing, so that step itself succeeds, and is
    // set only for the check.
    keyring->set_failure(MemorySecretStore::Failure::None);
    if (c.token) {
      keyring->seed(kFirebaseRefreshTokenItem, kRefreshToken);
    } else {
      keyring->remove(kFirebaseRefreshTokenItem);
    }
    keyring->set_failure(c.mode);
    json got = check();
    EXPECT_EQ(got["state"], c.state);
    EXPECT_EQ(got["account"], account);
    EXPECT_EQ(got["everSignedIn"], false);
    EXPECT_EQ(got["configured"], true);
  }
  EXPECT_TRUE(firebase.requests().empty());
  EXPECT_EQ(t.events.count(), 0);
}

// On success `verifiedAt` is replaced with a later time and the updated account is written back,
// while `signedInAt` is kept.
TEST_F(AccountCheckTest, RefreshRows) {
  // ok: verified now, written back, and still no event.
  firebase.route("/v1/token", [](const FakeRequest&) { return id_token_reply(); });
  json got = check();
  EXPECT_EQ(got["state"], "ok");
  EXPECT_EQ(got["everSignedIn"], true);
  std::string verified = got["account"]["verifiedAt"];
  EXPECT_NE(verified, account["verifiedAt"]);
  EXPECT_GT(parse_time_text_ms(verified).value(),
            parse_time_text_ms("2024-01-01T00:00:00Z").value());
  EXPECT_EQ(get_setting(store(), "publishing_account").value(), got["account"]);
  EXPECT_EQ(got["account"]["signedInAt"], account["signedInAt"]);

  // failed: offline, nothing written.
  put_setting(store(), "publishing_account", account);
  firebase.route("/v1/token", [](const FakeRequest&) {
    return FakeReply{500, "<html>down</html>", "text/html"};
  });
  got = check();
  EXPECT_EQ(got["state"], "offline");
  EXPECT_EQ(got["account"], account);
  EXPECT_EQ(get_setting(store(), "publishing_account").value(), account);
  EXPECT_TRUE(keyring->peek(kFirebaseRefreshTokenItem).has_value());

  // expired: the token goes, the account stays; the next check asks nobody.
  firebase.route("/v1/token", [](const FakeRequest&) {
    return FakeReply{400, R"({"error":{"message":"TOKEN_EXPIRED"}})"};
  });
  got = check();
  EXPECT_EQ(got["state"], "signed-out");
  EXPECT_EQ(got["account"], account);
  EXPECT_FALSE(keyring->peek(kFirebaseRefreshTokenItem).has_value());
  size_t asked = firebase.requests().size();
  EXPECT_EQ(check()["state"], "signed-out");
  EXPECT_EQ(firebase.requests().size(), asked);
  EXPECT_EQ(t.events.count(), 0);
}

// The stored publishing object is empty. The test is skipped when the build's defaults supply all
// three fields. Otherwise the check reports ok with `configured` false and sends no request.
TEST_F(AccountCheckTest, UnconfiguredBuildIsOkWithoutAsking) {
  put_setting(store(), "publishing", json::object());
  if (default_publishing_config()["apiKey"] != "" &&
      default_publishing_config()["clientId"] != "" &&
      default_publishing_config()["projectId"] != "")
    GTEST_SKIP() << "this build supplies a whole configuration";
  json got = check();
  EXPECT_EQ(got["state"], "ok");
  EXPECT_EQ(got["configured"], false);
  EXPECT_EQ(got["account"], account);
  EXPECT_TRUE(firebase.requests().empty());
}

}  // namespace
}  // namespace zarn::testing
