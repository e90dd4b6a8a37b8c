#pragma once
// A test app wired to loopback stand-ins of every outside service, an
// in-memory keyring and a recording opener.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "fakes/services/fake_server.h"
#include "fakes/services/platform_doubles.h"
#include "lock/scripted_owner_check.h"
#include "platform/memory_secret_store.h"
#include "support/http_endpoints.h"
#include "support/test_support.h"

namespace zarn::testing {

inline constexpr const char* kTestProject = "zarn-test";
inline constexpr const char* kTestApiKey = "AIzaTest-Key_0123456789";
inline constexpr const char* kTestClientId =
    "123-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The `publishing` setting that names the test project.
  void configure_publishing();
  CallResult run(const std::string& name, const json& args = json::object()) {
    return call(t.app, name, args);
  }
  WorkspaceStore& store() { return *t.app.store; }

  TestApp t;
  FakeServer google;     // OAuth token endpoint
  FakeServer firebase;   // secure-token refresh and identity toolkit sign-in
  FakeServer functions;  // callable functions, under /{region}-{projectId}/
  FakeServer voice;      // ElevenLabs
  // Owned by the process-wide slots; each test installs fresh ones.
  MemorySecretStore* keyring = nullptr;
  BrowserOpener* opener = nullptr;
  ScriptedOwnerCheck* owner = nullptr;
  ServiceLimits limits;
};

// An app whose waiting commands run on real pools, for calls that overlap.
struct ThreadedApp {
  explicit ThreadedApp(AppState& base);
  AppState app;
  std::future<CallResult> call_async(const std::string& name, const json& args = json::object());
};

// A secure-token reply that grants an ID token.
FakeReply id_token_reply(const std::string& token = "id-token-1");

}  // namespace zarn::testing
