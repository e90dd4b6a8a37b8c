// Desktop notifications through libnotify.
#include "shell/notifications.h"

#include <gio/gio.h>
#include <libnotify/notify.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/app_identity.h"
#include "shell/shell_texts.h"
#include "support/gobject_ptr.h"

namespace zarn::shell {

namespace {

// Runs posted tasks one at a time, in posting order, on one detached thread that the first post
// starts.
class SerialWorker {
 public:
  void post(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!started_) {
      // Started under the lock, so two simultaneous first posts start only one thread.
      std::thread([this] { run(); }).detach();
      started_ = true;
    }
    queue_.push_back(std::move(task));
    wake_.notify_one();
  }

 private:
  [[noreturn]] void run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits with the lock released until a task is queued; the predicate covers spurious
        // wakeups.
        wake_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock, so post can queue more while a notification blocks.
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool started_ = false;
};

SerialWorker& notify_worker() {
  // Never destroyed, so the detached thread never uses a destroyed mutex during exit.
  static auto* worker = new SerialWorker();  // used by a detached thread until the end
  return *worker;
}

// Asks for the server's capabilities on each notification; only a server listing "body-markup"
// gets an escaped body.
bool server_takes_markup() {
  GList* caps = notify_get_server_caps();
  bool markup = false;
  for (GList* c = caps; c != nullptr; c = c->next)
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0) markup = true;
  g_list_free_full(caps, g_free);
  return markup;
}

// Answers an empty text on success, else the sentence.
std::string show(const std::string& title, const std::string& body) {
  // Initialises libnotify on first use, always on the worker thread.
  if (!notify_is_initted() && !notify_init(kAppName))
    return texts::notifications_unavailable("the notification service could not start");
  std::string shown_body = body;
  // Bodies are outside text: where the server reads markup, escape it so the
  // words show as written.
  if (!body.empty() && server_takes_markup()) {
    // For example, "a < b & c" becomes "a &lt; b &amp; c".
    shown_body = GCharPtr(g_markup_escape_text(body.c_str(), -1)).get();
  }
  GObjectPtr<NotifyNotification> n(notify_notification_new(
      title.c_str(), shown_body.empty() ? nullptr : shown_body.c_str(), nullptr));
  GError* error = nullptr;
  bool ok = notify_notification_show(n.get(), &error);
  n.reset();
  if (ok) return "";
  // Strips the remote D-Bus error prefix, so the sentence keeps only the server's message.
  if (error != nullptr) g_dbus_error_strip_remote_error(error);
  std::string why = error != nullptr ? error->message : "no notification server answered";
  if (error != nullptr) g_error_free(error);
  return texts::notifications_unavailable(why);
}

}  // namespace

void post_notification(Host& host, const std::string& title, const std::string& body,
                       ReplyToken&& reply) {
  // Shared because std::function needs copyable callables, and the token passes through two
  // lambdas.
  auto token = std::make_shared<ReplyToken>(std::move(reply));
  Executor* main = host.main;
  notify_worker().post([token, main, title, body] {
    auto problem = std::make_shared<std::string>(show(title, body));
    // Answered on the main thread: "null" on success, otherwise the failure sentence.
    main->post([token, problem] { problem->empty() ? token->ok("null") : token->fail(*problem); });
  });
}

}  // namespace zarn::shell
