/*
 * Feeds printed status output straight to the two parsers, with no process or store involved. Each
 * case pairs a tool's output with the loggedIn, email and detail the parser must answer.
 */
#include <gtest/gtest.h>

#include "accounts/account_status.h"

namespace zarn {
namespace {

// loggedIn is true only for a literal true in one JSON object; orgName becomes detail, and email
// is passed through even when not text.
TEST(AccountStatus, ClaudeReportsAsTheToolPrintsThem) {
  struct Case {
    const char* out;
    const char* result;
  } cases[] = {
      {R"({"loggedIn": true, "email": "e@x.test", "orgName": "Org"})",
       R"({"loggedIn": true, "email": "e@x.test", "detail": "Org"})"},
      // The real tool prints indented JSON over several lines.
      {"{\n  \"loggedIn\": true,\n  \"authMethod\": \"api_key\"\n}\n",
       R"({"loggedIn": true, "email": null, "detail": null})"},
      {"{\n  \"loggedIn\": false\n}\n", R"({"loggedIn": false, "email": null, "detail": null})"},
      {"", R"({"loggedIn": false, "email": null, "detail": null})"},
      {"not json", R"({"loggedIn": false, "email": null, "detail": null})"},
      {R"({"loggedIn": "true", "email": 5, "orgName": null})",
       R"({"loggedIn": false, "email": 5, "detail": null})"},
      {R"([true])", R"({"loggedIn": false, "email": null, "detail": null})"},
      {"{\"loggedIn\": true}\n{\"second\": 1}",
       R"({"loggedIn": false, "email": null, "detail": null})"},
      {"{\"loggedIn\": true, \"email\": \"\xff\"}",
       R"({"loggedIn": false, "email": null, "detail": null})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(claude_status_result(c.out), json::parse(c.result)) << c.out;
}

// Signed in needs exit status 0 plus the words "logged in" in any case; stdout and stderr are
// joined and trimmed into detail, so "out " and "then err\n" give "out then err".
TEST(AccountStatus, CodexNeedsSuccessAndTheWords) {
  struct Case {
    int status;
    const char* out;
    const char* err;
    bool logged_in;
    const char* detail;
  } cases[] = {
      {0, "Logged in using ChatGPT\n", "", true, "Logged in using ChatGPT"},
      {0, "", "  LOGGED IN using an API key\n", true, "LOGGED IN using an API key"},
      {1, "Not logged in\n", "", false, "Not logged in"},
      {1, "Logged in using ChatGPT\n", "", false, "Logged in using ChatGPT"},
      {0, "API key configured\n", "", false, "API key configured"},
      {0, "out ", "then err\n", false, "out then err"},
      {0, "logged\xff in", "", false, "logged\xEF\xBF\xBD in"},
  };
  for (const auto& c : cases) {
    json result = codex_status_result(c.status, c.out, c.err);
    EXPECT_EQ(result["loggedIn"], c.logged_in) << c.out << c.err;
    EXPECT_EQ(result["detail"], c.detail) << c.out << c.err;
    EXPECT_TRUE(result["email"].is_null());
  }
}

}  // namespace
}  // namespace zarn
