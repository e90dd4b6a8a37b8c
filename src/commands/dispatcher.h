#pragma once
// The dispatcher: runs one call's command where its entry says and answers it
// exactly once, on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "runtime/app_state.h"
#include "support/failure_sentence.h"
#include "support/json.h"

namespace zarn {

// The answer to one call: sent exactly once, on the main thread. A token
// dropped unanswered answers with a failure sentence.
class ReplyToken {
 public:
  // ok: text is the value as JSON text; otherwise it is the sentence. The text is
  // handed over, since an answer can be megabytes.
  using Send = std::function<void(bool ok, std::string text)>;
  explicit ReplyToken(Send send) : send_(std::move(send)) {}
  ReplyToken(ReplyToken&&) = default;
  ReplyToken& operator=(ReplyToken&&) = default;
  ReplyToken(const ReplyToken&) = delete;
  ReplyToken& operator=(const ReplyToken&) = delete;
  ~ReplyToken();

  void ok(std::string value_text);
  void fail(std::string sentence);

 private:
  Send send_;
};

// Runs fn on `pool` and answers on `main`: with fn's JSON text ("null" when fn
// answers nothing), or with user_sentence of its failure, noted as `given_up`.
template <typename Fn>
void answer_off_main(Executor& pool, Executor& main, std::string given_up, ReplyToken&& reply,
                     Fn fn) {
  auto token = std::make_shared<ReplyToken>(std::move(reply));
  pool.post([token, &main, given_up = std::move(given_up), fn = std::move(fn)] {
    bool ok = false;
    std::string text = "null";
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
      } else {
        text = fn();
      }
      ok = true;
    } catch (...) {
      text = user_sentence(given_up);
    }
    main.post([token, ok, text = std::move(text)]() mutable {
      ok ? token->ok(std::move(text)) : token->fail(std::move(text));
    });
  });
}

// Answers a call by name. False when no command has that name (the host then
// answers its own not-found sentence); true when the call was taken and is
// answered now or later.
// The token is taken only when the name is found.
bool dispatch_command(AppState& app, std::string_view name, const json& args, ReplyToken&& reply);

struct CommandEntry;
// Answers a call of one command; the entry outlives the answer. A body's failure
// answers user_sentence of it.
void dispatch_entry(AppState& app, const CommandEntry& entry, const json& args, ReplyToken&& reply);

// The host's own sentence for an unknown command, quoting at most the first
// kQuotedNameMax characters of the name.
inline constexpr std::size_t kQuotedNameMax = 80;
std::string command_not_found_text(std::string_view name);

// The longest call line either host reads: room for the largest legal call, a
// read_document of 40 MiB (about 56 million base64 characters), and its envelope.
inline constexpr std::size_t kCallLineMax = 56u * 1024 * 1024;
inline constexpr const char* kCallTooLongText = "that call is too long to read";

}  // namespace zarn
