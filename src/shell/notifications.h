#pragma once
// Desktop notifications through libnotify.
#include <string>

#include "commands/dispatcher.h"
#include "runtime/host.h"

namespace zarn::shell {

// Shows one notification. libnotify waits on D-Bus and is not thread-safe, so
// every notification goes through one serial thread; the answer comes on the
// main thread: null, or the sentence when no notification server answers.
void post_notification(Host& host, const std::string& title, const std::string& body,
                       ReplyToken&& reply);

}  // namespace zarn::shell
