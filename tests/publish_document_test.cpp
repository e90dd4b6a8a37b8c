// publish_document and revoke_publication against loopback callable functions.
#include <gtest/gtest.h>

#include "fakes/services/service_fixture.h"
#include "lock/device_owner.h"
#include "platform/secret_store.h"

namespace zarn::testing {
namespace {

// Routes on the loopback functions fake that the publish and revoke commands are expected to call.
constexpr const char* kPublishPath = "/us-central1-zarn-test/publishProgram";
constexpr const char* kRevokePath = "/us-central1-zarn-test/revokePublication";
constexpr const char* kIdToken = "id-token-for-functions-XYZ";

// A pool that loses every task it is given.
class DroppingExecutor : public Executor {
 public:
  // Discards each task without running it, so anything waiting for a posted task sees it never
  // finish.
  void post(std::function<void()>) override {}
};

class PublishTest : public ServiceTest {
 protected:
  // Every test starts signed in: publishing is configured, a refresh token is seeded, the token
  // endpoint mints kIdToken and publishProgram answers a fixed result.
  void SetUp() override {
    ServiceTest::SetUp();
    configure_publishing();
    keyring->seed(kFirebaseRefreshTokenItem, "rt-stored");
    firebase.route("/v1/token", [](const FakeRequest&) { return id_token_reply(kIdToken); });
    functions.route(kPublishPath, [](const FakeRequest&) {
      return FakeReply{200, R"({"result":{"id":"pub-1","url":"https://read.example/p/1"}})"};
    });
  }
  // Installs a fresh scripted owner check per call, so reasons() reports only the prompts of this
  // call.
  CallResult publish(const json& document,
                     ScriptedOwnerCheck::Script script = ScriptedOwnerCheck::Script::Yes) {
    owner = &install_scripted_owner_check(script);
    return run("publish_document", {{"document", document}});
  }
  std::vector<std::string> reasons() const { return owner->reasons(); }
  // Counts requests to both fakes, so zero means neither a token refresh nor a function call was
  // made.
  size_t outside_requests() { return firebase.requests().size() + functions.requests().size(); }
};

// Covers the whole path of one publish: the owner prompt, a token refresh, the function call and
// one event.
TEST_F(PublishTest, PublishesWithAFreshBearerAfterTheOwnerConfirms) {
  json document = {{"kind", "page"},
                   {"title", "Q3 plan"},
                   {"html", "<p>x</p>"},
                   {"viewers", {"a@b.example"}},
                   {"expiresInDays", 7}};
  CallResult r = publish(document);
  ASSERT_TRUE(r.ok) << r.error;
  // The function's reply is unwrapped from its result member.
  EXPECT_EQ(r.value, (json{{"id", "pub-1"}, {"url", "https://read.example/p/1"}}));
  EXPECT_EQ(reasons(),
            std::vector<std::string>{"publish \u201cQ3 plan\u201d for the people you named"});
  auto sent = functions.requests_to(kPublishPath);
  ASSERT_EQ(sent.size(), 1u);
  // The call carries the freshly minted id token as a bearer, and the document travels unchanged
  // under data.
  EXPECT_EQ(sent[0].header("authorization"), std::string("Bearer ") + kIdToken);
  EXPECT_EQ(sent[0].header("content-type"), "application/json");
  EXPECT_EQ(json::parse(sent[0].body), (json{{"data", document}}));
  EXPECT_EQ(t.events.count(), 1);

  // Every call refreshes anew.
  ASSERT_TRUE(publish(document).ok);
  // Two publishes make two token requests: the id token is not reused between calls.
  EXPECT_EQ(firebase.requests_to("/v1/token").size(), 2u);
}

TEST_F(PublishTest, PromptNamesTheTitle) {
  struct Case {
    json document;
    const char* shown;
  };
  // A missing or non-string title, and a document that is not an object, fall back to "this
  // document"; an empty title stays empty, and a title is shown untrimmed with its own quotes
  // inside.
  for (const auto& c :
       {Case{json{{"kind", "page"}}, "this document"}, Case{json{{"title", 5}}, "this document"},
        Case{json{{"title", ""}}, ""}, Case{json::array({1}), "this document"},
        Case{json{{"title", "  A \u201cB\u201d  "}}, "  A \u201cB\u201d  "}}) {
    ASSERT_TRUE(publish(c.document).ok);
    EXPECT_EQ(reasons().at(0),
              std::string("publish \u201c") + c.shown + "\u201d for the people you named");
  }
}

TEST_F(PublishTest, NothingLeavesWithoutTheOwner) {
  using Script = ScriptedOwnerCheck::Script;
  // Refusal, no answer, a late yes and a dropped check all give the same sentence, so only a
  // timely yes lets a publish through.
  for (Script script : {Script::No, Script::Never, Script::LateYes, Script::Dropped})
    EXPECT_EQ(publish(json{{"title", "x"}}, script).error,
              "Publishing needs your polkit confirmation.");
  EXPECT_EQ(publish(json{{"title", "x"}}, Script::Throws).error, "the check did not finish");
  // A prompt that finds no authentication agent is a no, with its sentence.
  EXPECT_EQ(publish(json{{"title", "x"}}, Script::CannotEvaluate).error, kNoOwnerAgentText);

  // With the blocking executor dropping its task, the owner check never runs: no prompt is
  // recorded and the call reports that the check did not finish. The inline executor is restored
  // before any later call.
  owner = &install_scripted_owner_check(Script::Yes);
  DroppingExecutor dropping;
  t.app.host.blocking = &dropping;
  EXPECT_EQ(run("publish_document", {{"document", json::object()}}).error,
            "the check did not finish");
  t.app.host.blocking = &t.inline_executor;
  EXPECT_TRUE(owner->reasons().empty());

  // Across all these refusals nothing reached either fake and no event was sent.
  EXPECT_EQ(outside_requests(), 0u);
  EXPECT_EQ(t.events.count(), 0);

  // A machine that cannot ask its owner publishes without a prompt.
  owner = &install_scripted_owner_check(Script::No, /*available=*/false);
  EXPECT_TRUE(run("publish_document", {{"document", {{"title", "T"}}}}).ok);
  EXPECT_TRUE(owner->reasons().empty());
  EXPECT_EQ(t.events.count(), 1);
}

// The top-level keys decide, not the HTTP status: a result member gives success even with 500, a
// reply with neither result nor error gives null, and any error member, even null, gives failure.
// An error's message is passed on when present; otherwise the sentence is the generic one.
TEST_F(PublishTest, FunctionRepliesTable) {
  struct Case {
    FakeReply reply;
    bool ok;
    json value;  // the answer, or the sentence
  };
  std::vector<Case> cases = {
      {{200, R"({"result":{"revoked":true}})"}, true, json{{"revoked", true}}},
      {{500, R"({"result":"kept"})"}, true, "kept"},
      {{200, "[1,2]"}, true, nullptr},
      {{200, "{}"}, true, nullptr},
      {{200,
        R"({"error":{"message":"That publication is not yours.","status":"PERMISSION_DENIED"}})"},
       false,
       "That publication is not yours."},
      {{404, R"({"error":{"status":"NOT_FOUND"}})"}, false, "publishing failed"},
      {{400, R"({"error":"bad"})"}, false, "publishing failed"},
      {{200, R"({"error":null,"result":1})"}, false, "publishing failed"},
      {{500, "<html><body>Internal Server Error</body></html>", "text/html"},
       false,
       "the reply was not JSON"},
  };
  FakeReply huge;
  // 9 << 20 is 9,437,184 bytes streamed, which the test expects to exceed the reply size cap.
  huge.stream_bytes = 9 << 20;
  cases.push_back({huge, false, "the reply was larger than expected"});
  for (const auto& c : cases) {
    // The route captures c by reference; each case stays alive for its whole call, and the next
    // iteration installs a new route.
    functions.route(kRevokePath, [&](const FakeRequest&) { return c.reply; });
    t.events.clear();
    CallResult r = run("revoke_publication", {{"id", "pub-1"}});
    EXPECT_EQ(r.ok, c.ok) << c.reply.body;
    if (c.ok) {
      EXPECT_EQ(r.value, c.value);
      EXPECT_EQ(t.events.count(), 1);
    } else {
      EXPECT_EQ(r.error, c.value.get<std::string>());
      EXPECT_EQ(t.events.count(), 0);
      // No error sentence may carry the bearer token.
      EXPECT_EQ(r.error.find(kIdToken), std::string::npos);
    }
  }
  auto sent = functions.requests_to(kRevokePath);
  ASSERT_FALSE(sent.empty());
  // The revoke call wraps its id under data.
  EXPECT_EQ(json::parse(sent[0].body), (json{{"data", {{"id", "pub-1"}}}}));
}

TEST_F(PublishTest, RefreshOutcomesBeforeAnyCall) {
  // A TOKEN_EXPIRED refusal deletes the stored refresh token, so the next call fails earlier, on
  // the missing token.
  firebase.route("/v1/token", [](const FakeRequest&) {
    return FakeReply{400, R"({"error":{"message":"TOKEN_EXPIRED"}})"};
  });
  EXPECT_EQ(run("revoke_publication", {{"id", "p"}}).error,
            "That sign-in has expired. Sign in again to publish.");
  EXPECT_FALSE(keyring->peek(kFirebaseRefreshTokenItem).has_value());
  EXPECT_EQ(run("revoke_publication", {{"id", "p"}}).error,
            "Could not reach Google: no refresh token in the keyring");

  keyring->seed(kFirebaseRefreshTokenItem, "rt-stored");
  // A server error with an HTML page keeps the refresh token, and no function request is made
  // because the refresh comes first.
  firebase.route("/v1/token", [](const FakeRequest&) {
    return FakeReply{503, "<html>busy</html>", "text/html"};
  });
  EXPECT_EQ(run("revoke_publication", {{"id", "p"}}).error,
            "Could not reach Google: Google answered 503");
  EXPECT_TRUE(keyring->peek(kFirebaseRefreshTokenItem).has_value());
  EXPECT_TRUE(functions.requests().empty());
  EXPECT_EQ(t.events.count(), 0);
}

// Each setting puts an invalid DNS label into region or projectId over otherwise valid values; the
// command refuses before any request, including the token refresh.
TEST_F(PublishTest, TheFunctionsHostIsBuiltOnlyFromPlainLabels) {
  for (json setting :
       {json{{"region", "evil.example/x?"}}, json{{"region", "a.b"}}, json{{"projectId", "p#frag"}},
        json{{"projectId", "p@evil.example"}}, json{{"region", "-x"}}}) {
    json merged = {
        {"projectId", kTestProject}, {"apiKey", kTestApiKey}, {"clientId", kTestClientId}};
    merged.update(setting);
    put_setting(store(), "publishing", merged);
    CallResult r = run("revoke_publication", {{"id", "p"}});
    EXPECT_EQ(r.error, "those publishing details are incomplete") << dump(setting);
  }
  EXPECT_EQ(outside_requests(), 0u);
}

TEST_F(PublishTest, ATokenThatWouldBreakItsHeaderIsNotSent) {
  // An id token containing CR LF would split the authorization header, so the call fails with a
  // header error and nothing reaches the functions fake.
  firebase.route("/v1/token", [](const FakeRequest&) {
    return FakeReply{200, R"({"id_token":"tok\r\nX-Injected: 1"})"};
  });
  CallResult r = run("revoke_publication", {{"id", "p"}});
  EXPECT_EQ(r.error, "a header value is not valid");
  EXPECT_TRUE(functions.requests().empty());
}

TEST_F(PublishTest, ASignInWhoseWaitIsLostDoesNotFinish) {
  // The client secret is seeded so the sign-in gets past its secret check; with the posted work
  // dropped, it ends with a sentence instead of waiting forever.
  keyring->seed(kGoogleClientSecretItem, "GOCSPX-x");
  DroppingExecutor dropping;
  t.app.host.blocking = &dropping;
  EXPECT_EQ(run("publish_sign_in").error, "the sign-in did not finish");
  t.app.host.blocking = &t.inline_executor;
}

}  // namespace
}  // namespace zarn::testing
