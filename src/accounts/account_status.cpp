// Asks the provider's tool whether an account is signed in and records the answer on it.
#include "accounts/account_status.h"

#include "store/records.h"
#include "support/text.h"

namespace zarn {

json claude_status_result(std::string_view out) {
  json report;
  try {
    report = parse_json(out);
  } catch (...) {
    // Anything unreadable counts as signed out.
    report = json::object();
  }
  if (!report.is_object()) report = json::object();
  auto logged_in = report.find("loggedIn");
  return {
      {"loggedIn", logged_in != report.end() && logged_in->is_boolean() && logged_in->get<bool>()},
      {"email", field_or_null(report, "email")},
      {"detail", field_or_null(report, "orgName")}};
}

json codex_status_result(int status, std::string_view out, std::string_view err) {
  std::string output = lossy_utf8(out) + lossy_utf8(err);
  // "Not logged in" holds the words too: the exit status decides.
  bool logged_in = status == 0 && ascii_lower(output).find("logged in") != std::string::npos;
  return {{"loggedIn", logged_in}, {"email", nullptr}, {"detail", trim_white(output)}};
}

}  // namespace zarn
