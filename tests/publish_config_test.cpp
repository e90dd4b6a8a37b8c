// The publishing configuration, publishing_status, the client secret and sign-out.
#include <gtest/gtest.h>

#include "fakes/services/service_fixture.h"
#include "platform/secret_store.h"
#include "publish/publishing_config.h"
#include "support/user_error.h"

namespace zarn::testing {
namespace {

const json kBuild = {{"projectId", "build-project"},
                     {"region", "us-central1"},
                     {"apiKey", "build-key"},
                     {"clientId", "build-client"}};

using PublishingConfig = ServiceTest;

// Each case's setting is stored over the previous one, and the cases that expect plain build show
// that no earlier override lingers. Only non-blank string values replace a build value: blank,
// numeric, null and object values are skipped, a setting that is not an object is ignored whole, "
// spaced  " is kept untrimmed, and unknown keys such as extra are not added.
TEST_F(PublishingConfig, SettingOverridesOnlyNonBlankTexts) {
  struct Case {
    json setting;
    json expected;  // or a sentence
  };
  json build = kBuild;
  // Copies build and changes one key, so each expected value differs from the defaults in exactly
  // that key.
  auto with = [&](const char* key, json value) {
    json c = build;
    c[key] = value;
    return c;
  };
  std::vector<Case> cases = {
      {nullptr, build},
      {json{{"region", "europe-west1"}}, with("region", "europe-west1")},
      {json{{"apiKey", "   "}}, build},
      {json{{"apiKey", 7}}, build},
      {json{{"apiKey", nullptr}, {"projectId", json::object()}}, build},
      {json("projectId=x"), build},
      {json{{"clientId", "  spaced  "}}, with("clientId", "  spaced  ")},
      {json{{"extra", "ignored"}}, build},
  };
  for (const auto& c : cases) {
    // The first case runs before any setting is stored.
    if (!c.setting.is_null()) put_setting(store(), "publishing", c.setting);
    // Dumping the setting names the failing case in the test output.
    EXPECT_EQ(load_publishing_config(store(), build), c.expected) << dump(c.setting);
  }
}

TEST_F(PublishingConfig, MissingFactsGiveTheirSentences) {
  // Turns a load into its UserError sentence, or "loaded" when it succeeds, so each failure mode
  // can be compared as text.
  auto sentence = [&](const json& defaults) {
    try {
      load_publishing_config(store(), defaults);
      return std::string("loaded");
    } catch (const UserError& e) {
      return std::string(e.what());
    }
  };
  json no_client = kBuild;
  no_client["clientId"] = "";
  EXPECT_EQ(sentence(no_client), "This build has no Google client configured.");
  json no_key = kBuild;
  no_key["apiKey"] = "";
  EXPECT_EQ(sentence(no_key),
            "Publishing does not know the project yet. Check the project id and web API key in the "
            "build settings (see README).");
  // A missing region is not an error: it falls back to us-central1.
  json no_region = kBuild;
  no_region.erase("region");
  EXPECT_EQ(load_publishing_config(store(), no_region)["region"], "us-central1");
  // A projectId that is not a string, and a clientId key that is absent rather than blank, both
  // give the general sentence instead of the specific ones above.
  json not_text = kBuild;
  not_text["projectId"] = 5;
  EXPECT_EQ(sentence(not_text), "those publishing details are incomplete");
  json missing = kBuild;
  missing.erase("clientId");
  EXPECT_EQ(sentence(missing), "those publishing details are incomplete");

  // A stored non-blank clientId fills the build's blank one, so the same defaults now load.
  put_setting(store(), "publishing", json{{"clientId", "repaired"}});
  EXPECT_EQ(sentence(no_client), "loaded");
}

// publishing_status reads the configuration, the keyring and the stored account but must emit no
// events; events are cleared after setup, so the final count covers only the status calls.
TEST_F(PublishingConfig, StatusReportsWithoutWriting) {
  json defaults = default_publishing_config();
  EXPECT_EQ(defaults.size(), 4u);
  EXPECT_EQ(defaults["region"], "us-central1");

  configure_publishing();
  keyring->seed(kFirebaseRefreshTokenItem, "rt");
  put_setting(store(), "publishing_account", json{{"email", "a@b.c"}});
  t.events.clear();
  CallResult r = run("publishing_status");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, (json{{"configured", true},
                           {"signedIn", true},
                           {"account", {{"email", "a@b.c"}}},
                           {"defaults", defaults},
                           {"missing", nullptr}}));

  // Replacing the stored setting with only projectId makes the other fields come from the
  // defaults; a locked keyring then reads as signed out while the call itself still succeeds.
  put_setting(store(), "publishing", json{{"projectId", kTestProject}});
  keyring->set_failure(MemorySecretStore::Failure::Locked);
  r = run("publishing_status");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["signedIn"], false);
  // The configured and missing checks apply only when the defaults carry a blank apiKey, since
  // otherwise the defaults complete the configuration.
  if (defaults["apiKey"] == "") {
    EXPECT_EQ(r.value["configured"], false);
    EXPECT_EQ(r.value["missing"],
              "Publishing does not know the project yet. Check the project id and web API key in "
              "the build settings (see README).");
  }
  EXPECT_EQ(t.events.count(), 0);
}

// Surrounding whitespace and the newline are trimmed; a whitespace-only secret is stored as an
// empty string rather than removed, which peek shows as "" instead of no value.
TEST_F(PublishingConfig, ClientSecretIsStoredTrimmedEvenWhenEmpty) {
  EXPECT_TRUE(run("set_publishing_secret", {{"secret", "  GOCSPX-secret \n"}}).ok);
  EXPECT_EQ(keyring->peek(kGoogleClientSecretItem), "GOCSPX-secret");
  EXPECT_TRUE(run("set_publishing_secret", {{"secret", "   "}}).ok);
  EXPECT_EQ(keyring->peek(kGoogleClientSecretItem), "");

  // Keyring failures map to fixed sentences, and the error never echoes the secret being written;
  // no event is emitted by any of these calls.
  keyring->set_failure(MemorySecretStore::Failure::Unavailable);
  EXPECT_EQ(run("set_publishing_secret", {{"secret", "x"}}).error, "the keyring is not available");
  keyring->set_failure(MemorySecretStore::Failure::WriteFails);
  CallResult r = run("set_publishing_secret", {{"secret", "GOCSPX-new"}});
  EXPECT_EQ(r.error, "could not write to the keyring");
  EXPECT_EQ(r.error.find("GOCSPX"), std::string::npos);
  EXPECT_EQ(t.events.count(), 0);
}

// Sign-out removes the refresh token and nulls publishing_account but keeps account_ever true, and
// it emits one event per call.
TEST_F(PublishingConfig, SignOutForgetsTheTokenAndAlwaysAnnounces) {
  keyring->seed(kFirebaseRefreshTokenItem, "rt");
  put_setting(store(), "publishing_account", json{{"email", "a@b.c"}});
  put_setting(store(), "account_ever", true);
  CallResult r = run("publish_sign_out");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_FALSE(keyring->peek(kFirebaseRefreshTokenItem).has_value());
  EXPECT_EQ(get_setting(store(), "publishing_account"), json(nullptr));
  EXPECT_EQ(get_setting(store(), "account_ever"), json(true));
  EXPECT_EQ(t.events.count(), 1);

  // Nobody signed in, and even a keyring that refuses: still null and an event.
  keyring->set_failure(MemorySecretStore::Failure::Unavailable);
  EXPECT_TRUE(run("publish_sign_out").ok);
  EXPECT_EQ(t.events.count(), 2);
}

}  // namespace
}  // namespace zarn::testing
