/*
 * Checks that CommandArgs, built from a command name, its declared rules and the call's JSON,
 * serves each typed read only for a key declared with a matching kind. Any other read throws a
 * UserError whose sentence names the command, the kind asked for and the key.
 */
#include <gtest/gtest.h>

#include <functional>

#include "commands/command_args.h"
#include "support/user_error.h"

namespace zarn {
namespace {

// A body that reads a key its entry does not declare, or as another kind, hears a
// sentence instead of reading past the arguments.
TEST(CommandArgs, AKeyTheEntryDoesNotDeclareIsASentence) {
  // One rule of each kind; the call's JSON leaves out reason, the optional text.
  static const std::vector<ArgRule> rules = {{"collection", ArgKind::Text},
                                             {"reason", ArgKind::OptText},
                                             {"approve", ArgKind::Bool},
                                             {"doc", ArgKind::Json}};
  CommandArgs args("put_doc", rules,
                   json::parse(R"({"collection":"notes","approve":true,"doc":{"id":"a"}})"));
  EXPECT_EQ(args.text("collection"), "notes");
  // An absent optional text reads as nullopt rather than throwing.
  EXPECT_EQ(args.opt_text("reason"), std::nullopt);
  EXPECT_TRUE(args.boolean("approve"));
  EXPECT_EQ(args.value("doc"), json({{"id", "a"}}));
  // value reads a declared key of any kind, so a text key comes back as its JSON string.
  EXPECT_EQ(args.value("collection"), "notes");

  // Misspelt keys and declared keys of another kind get the same sentence. reason is refused by
  // text, being optional text, and by value, being absent from the call.
  struct Case {
    std::function<void()> read;
    const char* sentence;
  } cases[] = {
      {[&] { args.text("colection"); }, "command put_doc has no text argument colection"},
      {[&] { args.text("doc"); }, "command put_doc has no text argument doc"},
      {[&] { args.text("reason"); }, "command put_doc has no text argument reason"},
      {[&] { args.opt_text("reasons"); }, "command put_doc has no text argument reasons"},
      {[&] { args.boolean("collection"); },
       "command put_doc has no true-or-false argument collection"},
      {[&] { args.value("docs"); }, "command put_doc has no argument docs"},
      {[&] { args.value("reason"); }, "command put_doc has no argument reason"},
  };
  // A read that returns normally is recorded as a failure; only UserError is caught, so any other
  // exception also fails the test.
  for (const auto& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << "no error: " << c.sentence;
    } catch (const UserError& e) {
      EXPECT_STREQ(e.what(), c.sentence);
    }
  }
}

}  // namespace
}  // namespace zarn
