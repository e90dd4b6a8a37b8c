/*
 * Checks the command dispatcher: the command table against the shared contract file, exact name
 * lookup, argument kinds checked before a body runs, and how failures become answers. Calls go
 * through testing::call on a TestApp, or through dispatch_command and dispatch_entry with a
 * ReplyToken whose callback receives an ok flag and a string. Counting announced events shows that
 * refused or failing calls change nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "commands/command_table.h"
#include "records/workspace_fixture.h"
#include "support/test_support.h"
#include "support/user_error.h"

namespace zarn {
namespace {

using testing::call;
using testing::TestApp;

// The table holds the contract's commands in its order, and those it marks as waiting
// run on the worker pool; the arguments are compared by the contract suite.
TEST(Dispatcher, HoldsTheContractsCommandsAndRunsThoseThatWaitOffTheMainThread) {
  // The contract lists each command's name and waits flag. The table must equal it pair by pair in
  // the same order, and must not be empty, since two empty lists would also compare equal.
  json contract = testing::read_json_file(testing::source_file("contract/commands.json"));
  std::vector<std::pair<std::string, bool>> table, agreed;
  for (const auto& entry : command_table()) table.emplace_back(entry.name, entry.waits);
  for (const auto& command : contract)
    agreed.emplace_back(command["name"].get<std::string>(), command["waits"].get<bool>());
  EXPECT_EQ(table, agreed);
  EXPECT_FALSE(table.empty());
}

TEST(Dispatcher, NamesMatchExactly) {
  TestApp t;
  // A capital letter, a trailing space, the empty name and a prefix are all unknown; only the
  // exact spelling is found.
  for (const char* name : {"Get_state", "get_state ", "GET_STATE", "", "get_stat"}) {
    auto r = call(t.app, name);
    EXPECT_FALSE(r.found) << name;
  }
  EXPECT_TRUE(call(t.app, "get_state").ok);
}

// Missing keys, null or a number where text is needed, the string "true" for a boolean and a
// number for optional text each fail with a "command NAME:" sentence. An array in place of the
// argument object reads as missing its first key, and an extra key is ignored.
TEST(Dispatcher, ArgumentKindsAreCheckedBeforeAnyBodyRuns) {
  TestApp t;
  struct Case {
    const char* cmd;
    const char* args;
    const char* error;  // empty: accepted
  } cases[] = {
      {"put_doc", R"({"collection":"c"})", "command put_doc: missing argument doc"},
      {"put_doc", R"({"doc":{"id":"a"}})", "command put_doc: missing argument collection"},
      {"put_doc", R"({"collection":null,"doc":{"id":"a"}})",
       "command put_doc: argument collection must be text"},
      {"put_doc", R"({"collection":3,"doc":{"id":"a"}})",
       "command put_doc: argument collection must be text"},
      {"decide_proposal", R"({"id":"p","approve":"true"})",
       "command decide_proposal: argument approve must be true or false"},
      {"run_agent", R"({"id":"a","reason":5})",
       "command run_agent: argument reason must be text or null"},
      {"patch_doc", R"([1,2])", "command patch_doc: missing argument collection"},
      {"set_setting", R"({"key":"k","value":null,"extra":1})", ""},
  };
  for (const auto& c : cases) {
    auto r = call(t.app, c.cmd, json::parse(c.args));
    // An empty expected error marks the one call that should be accepted.
    if (*c.error) {
      EXPECT_FALSE(r.ok) << c.cmd << " " << c.args;
      EXPECT_EQ(r.error, c.error);
    } else {
      EXPECT_TRUE(r.ok) << r.error;
    }
  }
  // Only the accepted call wrote (and announced) anything.
  EXPECT_EQ(t.events.count(), 1);
  // The accepted set_setting stored k with a null value; the state shows k as present but null,
  // and no refused put_doc reached companies.
  auto state = call(t.app, "get_state").value;
  EXPECT_TRUE(state["companies"].empty());
  EXPECT_TRUE(state["settings"].contains("k"));
  EXPECT_TRUE(state["settings"]["k"].is_null());
}

TEST(Dispatcher, OptionalTextMayBeNullOrMissing) {
  TestApp t;
  // Both an absent and a null reason get past decoding. The body may still fail, so only the
  // decoder's "command run_agent:" prefix is ruled out.
  for (const char* args : {R"({"id":"a"})", R"({"id":"a","reason":null})"}) {
    auto r = call(t.app, "run_agent", json::parse(args));
    // Decoding passed: the answer comes from the body, not the decoder.
    EXPECT_EQ(r.error.find("command run_agent:"), std::string::npos) << r.error;
  }
}

// patch_doc on a document that does not exist fails in the body. The callback must run exactly
// once, with ok false and the body's sentence, and nothing may be announced.
TEST(Dispatcher, AFailingBodyAnswersItsSentenceOnce) {
  TestApp t;
  int answers = 0;
  std::string text;
  {
    ReplyToken reply([&](bool ok, const std::string& s) {
      ++answers;
      EXPECT_FALSE(ok);
      text = s;
    });
    dispatch_command(t.app, "patch_doc", json::parse(R"({"collection":"c","id":"x","patch":{}})"),
                     std::move(reply));
  }
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(text, "no c document x");
  EXPECT_EQ(t.events.count(), 0);
}

// Three ways a body can fail: a standard exception whose text looks like a JSON library error, a
// UserError, and a thrown int that is not an exception at all.
CommandValue throws_runtime_error(AppState&, const CommandArgs&) {
  throw std::runtime_error("[json.exception.type_error.302] type must be string");
}
CommandValue throws_user_error(AppState&, const CommandArgs&) {
  throw UserError("that is not a company");
}
CommandValue throws_no_exception(AppState&, const CommandArgs&) { throw 42; }

// Each failure runs both inline (waits false) and as a waiting entry. Only a UserError's text
// reaches the answer, with nothing logged. Anything else answers kInternalFailureText and writes
// one "zarn: the command NAME failed:" line to standard error, using a fixed phrase when the
// thrown value carries no text.
TEST(Dispatcher, OnlyAUserErrorReachesTheUserAsItIs) {
  TestApp t;
  struct Case {
    CommandEntry entry;
    const char* answer;
    const char* logged;  // empty: nothing goes to standard error
  } cases[] = {
      {{"breaks", {}, false, &throws_runtime_error},
       kInternalFailureText,
       "zarn: the command breaks failed: [json.exception.type_error.302] type must be string\n"},
      {{"breaks_later", {}, true, &throws_runtime_error},
       kInternalFailureText,
       "zarn: the command breaks_later failed: [json.exception.type_error.302] type must be "
       "string\n"},
      {{"refuses", {}, false, &throws_user_error}, "that is not a company", ""},
      {{"refuses_later", {}, true, &throws_user_error}, "that is not a company", ""},
      {{"throws", {}, false, &throws_no_exception},
       kInternalFailureText,
       "zarn: the command throws failed: a failure that is not an exception\n"},
      {{"throws_later", {}, true, &throws_no_exception},
       kInternalFailureText,
       "zarn: the command throws_later failed: a failure that is not an exception\n"},
  };
  for (const auto& c : cases) {
    std::string answer;
    ::testing::internal::CaptureStderr();
    // Standard error is captured around each call so the logged line, trailing line feed included,
    // can be compared exactly.
    dispatch_entry(t.app, c.entry, json::object(),
                   ReplyToken([&](bool ok, const std::string& s) { answer = ok ? "ok" : s; }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.logged) << c.entry.name;
    EXPECT_EQ(answer, c.answer) << c.entry.name;
  }
}

// A token that is never called answers once when its last owner ends.
TEST(Dispatcher, AnUnansweredReplyStillAnswersOnce) {
  int answers = 0;
  {
    ReplyToken reply([&](bool, const std::string&) { ++answers; });
    // Moving the token must leave the moved-from one silent; otherwise both destructors would
    // answer and the count would be two.
    ReplyToken moved = std::move(reply);
  }
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace zarn
