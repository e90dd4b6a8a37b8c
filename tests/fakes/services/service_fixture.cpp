/*
 * Points every service endpoint at its FakeServer, sets short limits, and installs an in-memory
 * keyring, a browser opener and a scripted owner check; TearDown restores the default limits and
 * endpoints. ThreadedApp copies an app state onto shared pools so commands can overlap, and
 * call_async turns a command's reply into a future.
 */
#include "fakes/services/service_fixture.h"

#include "runtime/thread_pool.h"

namespace zarn::testing {

void ServiceTest::SetUp() {
  ServiceEndpoints endpoints = default_service_endpoints();
  endpoints.google_auth = "https://accounts.google.invalid";  // only ever opened, never fetched
  endpoints.google_token = google.base();
  endpoints.secure_token = firebase.base();
  endpoints.identity_toolkit = firebase.base();
  // {region} and {projectId} are left in the template for the code that builds function addresses.
  endpoints.functions = functions.base() + "/{region}-{projectId}";
  endpoints.voice = voice.base();
  set_service_endpoints_for_tests(endpoints);
  // All limits are in milliseconds.
  limits.identity = std::chrono::milliseconds(10000);
  limits.voice = std::chrono::milliseconds(10000);
  limits.functions = std::chrono::milliseconds(10000);
  limits.sign_in_wait = std::chrono::milliseconds(20000);
  limits.sign_in_idle = std::chrono::milliseconds(3000);
  set_service_limits_for_tests(limits);
  keyring = &install_memory_secret_store();
  opener = &install_browser_opener();
  owner = &install_scripted_owner_check(ScriptedOwnerCheck::Script::Yes);
}

// Installed keyring, opener and owner check stay until the next SetUp replaces them.
void ServiceTest::TearDown() {
  set_service_limits_for_tests(ServiceLimits{});
  set_service_endpoints_for_tests(default_service_endpoints());
}

void ServiceTest::configure_publishing() {
  put_setting(
      store(), "publishing",
      json{{"projectId", kTestProject}, {"apiKey", kTestApiKey}, {"clientId", kTestClientId}});
}

FakeReply id_token_reply(const std::string& token) {
  return {200,
          dump(json{{"id_token", token}, {"refresh_token", "rt-same"}, {"expires_in", "3600"}})};
}

namespace {
// Pools outlive every test: their idle threads still refer to them.
GrowingPool* shared_pool(int which) {
  // Index 0 serves workers and 1 blocking work; each is made once and never freed.
  static GrowingPool* pools[2] = {new GrowingPool(1), new GrowingPool(1)};
  return pools[which];
}
InlineExecutor* inline_main() {
  // Work sent to main runs right away on the calling thread.
  static auto* main = new InlineExecutor();
  return main;
}
}  // namespace

ThreadedApp::ThreadedApp(AppState& base) : app(base) {
  app.host.workers = shared_pool(0);
  app.host.blocking = shared_pool(1);
  app.host.main = inline_main();
}

std::future<CallResult> ThreadedApp::call_async(const std::string& name, const json& args) {
  // Shared so the reply callback can fulfil the promise after this returns.
  auto promise = std::make_shared<std::promise<CallResult>>();
  auto future = promise->get_future();
  auto result = std::make_shared<CallResult>();
  ReplyToken reply([promise, result](bool ok, const std::string& text) {
    result->ok = ok;
    if (ok) {
      // A successful reply must be valid JSON, or parse throws inside the callback.
      result->value = json::parse(text);
    } else {
      result->error = text;
    }
    promise->set_value(*result);
  });
  // A false return marks the command as not found in the result.
  if (!dispatch_command(app, name, args, std::move(reply))) {
    result->found = false;
  }
  return future;
}

}  // namespace zarn::testing
