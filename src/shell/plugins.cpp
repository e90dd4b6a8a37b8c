// The shell's own plugin commands, each checked against the calling window's grant.
#include "shell/plugins.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lib/paths.h"
#include "platform/opener_rules.h"
#include "shell/app_config.h"
#include "shell/notifications.h"
#include "shell/process_restart.h"
#include "shell/shell_texts.h"
#include "shell/updater_plugin.h"
#include "support/failure_note.h"
#include "support/failure_sentence.h"
#include "support/user_error.h"
#ifdef ZARN_HAVE_OPENER
#include "platform/opener.h"
#endif

namespace zarn::shell {

namespace {

using Run = void (*)(PluginContext&, const json& args, ReplyToken&& reply);

// One row of the dispatch table: the full command name and the function that runs it.
struct PluginCommand {
  std::string_view name;
  Run run;
};

// The opener and the updater may wait on D-Bus, a launcher or the network: they
// run off the main thread and answer through it.
template <typename Fn>
void off_main(PluginContext& plugins, std::string given_up, ReplyToken&& reply, Fn fn) {
  answer_off_main(*plugins.host.blocking, *plugins.host.main, std::move(given_up), std::move(reply),
                  std::move(fn));
}

// Mail links never ask the mail client to attach files.
void open_uri(const std::string& url) {
#ifdef ZARN_HAVE_OPENER
  opener().open_uri(without_mail_attachments(url));
#else
  (void)url;
  // Without the opener, every open and reveal throws this same sentence.
  throw UserError(texts::kOpenerMissing);
#endif
}

void reveal_path(const std::filesystem::path& path) {
#ifdef ZARN_HAVE_OPENER
  opener().reveal(path);
#else
  (void)path;
  throw UserError(texts::kOpenerMissing);
#endif
}

// Argument checks answer at once; only an in-scope URL reaches the background thread.
void open_url(PluginContext& plugins, const json& args, ReplyToken&& reply) {
  std::optional<std::string> url = opt_text(args, "url");
  if (!url || url->empty()) return reply.fail(texts::kNeedsUrl);
  // The scope checked is the main window's, whichever window called.
  if (!url_in_scope(plugins.config, kMainWindow, *url)) return reply.fail(texts::kUrlOutOfScope);
  off_main(plugins, "open a link", std::move(reply), [u = *url] { open_uri(u); });
}

void reveal_item_in_dir(PluginContext& plugins, const json& args, ReplyToken&& reply) {
  std::optional<std::string> path = opt_text(args, "path");
  if (!path || path->empty()) return reply.fail(texts::kNeedsPath);
  // revealable_path judges the path against the data directory; anything else is refused before
  // any background work.
  std::optional<std::filesystem::path> item = revealable_path(*path, data_dir());
  if (!item) return reply.fail(texts::kRevealOutside);
  // The path is copied into the lambda, since args does not outlive this call.
  off_main(plugins, "show a file in its folder", std::move(reply), [p = *item] { reveal_path(p); });
}

void notify(PluginContext& plugins, const json& args, ReplyToken&& reply) {
  std::optional<std::string> title = opt_text(args, "title");
  if (!title || title->empty()) return reply.fail(texts::kNeedsTitle);
  // A missing body becomes empty, which show passes on as no body.
  post_notification(plugins.host, *title, opt_text(args, "body").value_or(""), std::move(reply));
}

// Desktop notification servers have no per-application permission: a notice
// that cannot be shown fails when it is sent.
void permission_granted(PluginContext&, const json&, ReplyToken&& reply) { reply.ok("true"); }

void request_permission(PluginContext&, const json&, ReplyToken&& reply) {
  // Replies are JSON text, hence the quoted string.
  reply.ok("\"granted\"");
}

void restart(PluginContext&, const json&, ReplyToken&& reply) {
  // Only a failure answers: a successful restart replaces this process.
  try {
    restart_process();
  } catch (...) {
    // Any exception becomes one failure reply.
    reply.fail(user_sentence("restart the app"));
  }
}

// The page never names an address: the download is the release of the last check.
void updater_check_command(PluginContext& plugins, const json&, ReplyToken&& reply) {
  off_main(plugins, "check for an update", std::move(reply),
           [&config = plugins.config] { return updater_check(config); });
}

void updater_download_command(PluginContext& plugins, const json&, ReplyToken&& reply) {
  off_main(plugins, "download the update", std::move(reply),
           [&config = plugins.config] { updater_download(config); });
}

void updater_install_command(PluginContext& plugins, const json&, ReplyToken&& reply) {
  off_main(plugins, "install the update", std::move(reply),
           [&config = plugins.config] { updater_install(config); });
}

void updater_download_and_install_command(PluginContext& plugins, const json&, ReplyToken&& reply) {
  off_main(plugins, "download and install the update", std::move(reply),
           [&config = plugins.config] {
             // Install runs only if the download returned without throwing.
             updater_download(config);
             updater_install(config);
           });
}

void exit_app(PluginContext&, const json&, ReplyToken&& reply) {
  // The reply is queued before the loop is told to end.
  reply.ok("null");
  gtk_main_quit();
}

// Looked up by exact name; a name absent here fails as unknown before any grant is checked.
const PluginCommand kPluginCommands[] = {
    {"plugin:opener|open_url", open_url},
    {"plugin:opener|reveal_item_in_dir", reveal_item_in_dir},
    {"plugin:notification|notify", notify},
    {"plugin:notification|is_permission_granted", permission_granted},
    {"plugin:notification|request_permission", request_permission},
    {"plugin:process|restart", restart},
    {"plugin:updater|check", updater_check_command},
    {"plugin:updater|download", updater_download_command},
    {"plugin:updater|install", updater_install_command},
    {"plugin:updater|download_and_install", updater_download_and_install_command},
    {"plugin:process|exit", exit_app},  // registered, never granted
};

}  // namespace

// "plugin:opener|open_url" matches; a name shorter than seven characters compares whole and fails.
bool is_plugin_command_name(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

void call_plugin_command(PluginContext& plugins, std::string_view window, std::string_view name,
                         const json& args, ReplyToken&& reply) {
  const PluginCommand* found = nullptr;
  // Linear scan; with duplicate names the last row would win.
  for (const auto& command : kPluginCommands)
    if (command.name == name) found = &command;
  if (found == nullptr) return reply.fail(command_not_found_text(name));
  // The grant is checked after the lookup, so an unknown name reports not-found even on a window
  // with no grants.
  if (!is_granted(plugins.config, window, name))
    return reply.fail(texts::not_allowed(name, window));
  try {
    found->run(plugins, args, std::move(reply));
  } catch (...) {
    // A command that failed after handing its reply on has answered through it.
    reply.fail(user_sentence("the plugin command " + std::string(name) + " failed"));
  }
}

// Returns true once the open is queued, so a later failure of the opener is only noted, not
// returned.
bool open_url_in_scope(PluginContext& plugins, std::string_view window, std::string_view url) {
  if (!url_in_scope(plugins.config, window, url) ||
      !is_granted(plugins.config, window, "plugin:opener|open_url"))
    return false;
  std::string text(url);
  // Runs on the blocking executor with no reply; a failure goes only to note_failure.
  plugins.host.blocking->post([text] {
    try {
      open_uri(text);
    } catch (...) {
      note_failure("open a link");
    }
  });
  return true;
}

}  // namespace zarn::shell
