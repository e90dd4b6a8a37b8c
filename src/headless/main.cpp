// The headless host: the real start-up and setup, then newline-delimited JSON
// calls on standard input answered through the same dispatcher as the window.
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <glib-unix.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "headless/line_host.h"
#include "lib/app_identity.h"
#include "lib/app_end.h"
#include "lib/setup_app.h"
#include "lib/startup.h"
#include "runtime/thread_pool.h"
#include "support/gobject_ptr.h"

namespace {

// Everything the loop callbacks share lives in this one leaked object: `pending` counts calls that
// were dispatched but not yet answered, and `input_ended` is set once standard input has ended;
// together they decide when the loop quits.
struct HeadlessHost {
  zarn::LineWriter out{stdout};
  zarn::GlibMainExecutor main;
  zarn::GrowingPool workers;
  zarn::GrowingPool blocking;
  zarn::AppState* app = nullptr;
  GInputStream* input = nullptr;
  zarn::CallLineReader lines{zarn::kCallLineMax};
  GMainLoop* loop = nullptr;
  int pending = 0;
  bool input_ended = false;
};

// This is called both after each reply and at the end of input, so whichever comes last ends the
// loop; for example, if input ends with two calls pending, the loop quits after the second reply.
void finish_if_done(HeadlessHost& h) {
  if (h.input_ended && h.pending == 0) g_main_loop_quit(h.loop);
}

void handle_line(HeadlessHost& h, const char* line, size_t length) {
  std::string_view text(line, length);
  // A blank or whitespace-only line gets no answer at all.
  if (text.find_first_not_of(" \t\r") == std::string_view::npos) return;
  // Depth is checked before parsing, and the answer carries a null id because no id has been read
  // yet.
  if (zarn::json_too_deep(text)) {
    h.out.write_line(zarn::reply_line(nullptr, false, zarn::kJsonTooDeepText));
    return;
  }
  // With exceptions off, invalid text yields a discarded value instead of throwing.
  zarn::json call = zarn::json::parse(text, nullptr, false);
  if (call.is_discarded()) {
    h.out.write_line(zarn::reply_line(nullptr, false, "that call is not valid JSON"));
    return;
  }
  // The id is echoed back as given, of any JSON type; it is null when the call is not an object or
  // has no id.
  zarn::json id = call.is_object() && call.contains("id") ? call["id"] : zarn::json(nullptr);
  auto name = zarn::opt_text(call, "cmd");
  if (!name) {
    h.out.write_line(zarn::reply_line(id, false, "a call needs a command name"));
    return;
  }
  zarn::json args = call.is_object() && call.contains("args") ? call["args"] : zarn::json::object();
  // The call is counted before dispatch, so a reply given while dispatch_command is still running
  // already finds it counted.
  ++h.pending;
  // A raw pointer is enough here because the host is never freed, so it outlives every reply.
  HeadlessHost* hp = &h;
  zarn::ReplyToken reply([hp, id](bool ok, const std::string& value) {
    hp->out.write_line(zarn::reply_line(id, ok, value));
    --hp->pending;
    finish_if_done(*hp);
  });
  // An unknown command fails through the same token, so the pending count still falls and the loop
  // can end.
  if (!zarn::dispatch_command(*h.app, *name, args, std::move(reply)))
    reply.fail(zarn::command_not_found_text(*name));
}

void read_next(HeadlessHost& h);

void on_overlong(HeadlessHost& h) {
  h.out.write_line(zarn::reply_line(nullptr, false, zarn::kCallTooLongText));
}

// This completes each asynchronous read, so only one read is in flight at a time; a null result or
// zero bytes (an error or the end of input) ends the input the same way, after the reader hands on
// a last unterminated line.
void on_bytes(GObject* source, GAsyncResult* result, gpointer data) {
  auto& h = *static_cast<HeadlessHost*>(data);
  GError* error = nullptr;
  zarn::GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error));
  gsize size = 0;
  const char* chunk =
      bytes != nullptr ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
  auto line = [&h](std::string_view text) { handle_line(h, text.data(), text.size()); };
  auto overlong = [&h] { on_overlong(h); };
  if (bytes == nullptr || size == 0) {
    if (error != nullptr) g_error_free(error);
    bytes.reset();
    h.lines.finish(line, overlong);
    h.input_ended = true;
    finish_if_done(h);
    return;
  }
  h.lines.feed(std::string_view(chunk, size), line, overlong);
  bytes.reset();
  read_next(h);
}

void read_next(HeadlessHost& h) {
  // Each read asks for at most 65536 bytes.
  g_input_stream_read_bytes_async(h.input, 1 << 16, G_PRIORITY_DEFAULT, nullptr, on_bytes, &h);
}

// A signal to end is an orderly end, as the end of the input is.
gboolean on_end_signal(gpointer data) {
  // Returning G_SOURCE_CONTINUE keeps the handler installed, so a later signal reaches the loop
  // too.
  g_main_loop_quit(static_cast<HeadlessHost*>(data)->loop);
  return G_SOURCE_CONTINUE;
}

void print_commands() {
  for (const auto& entry : zarn::command_table()) {
    zarn::json args = zarn::json::array();
    for (const auto& arg : entry.args) {
      // Any kind other than the three named ones is reported as "json".
      const char* kind = arg.kind == zarn::ArgKind::Text      ? "text"
                         : arg.kind == zarn::ArgKind::OptText ? "optional text"
                         : arg.kind == zarn::ArgKind::Bool    ? "boolean"
                                                              : "json";
      args.push_back(zarn::json::array({arg.key, kind}));
    }
    // Each command is printed as one JSON object on its own line.
    std::printf("%s\n",
                zarn::dump({{"name", entry.name}, {"args", args}, {"waits", entry.waits}}).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at, and the process exits before any setup.
  if (argc > 1 && std::strcmp(argv[1], "--list-commands") == 0) {
    print_commands();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", zarn::kAppName, zarn::kAppVersion);
    return 0;
  }
  // With SIGPIPE ignored, writing to a closed standard output fails as a write error instead of
  // killing the process before end_app runs.
  signal(SIGPIPE, SIG_IGN);
  // Leaked on purpose: detached threads use these until the process ends.
  auto* h = new HeadlessHost();
  h->loop = g_main_loop_new(nullptr, FALSE);
  // Held from here, so a signal during start-up waits for the loop.
  for (int number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(number, on_end_signal, h);
  zarn::StorePtr store = zarn::start_workspace().store;
  zarn::Host host{&h->out, &h->main, &h->workers, &h->blocking};
  h->app = &zarn::setup_app(host, store);
  // FALSE leaves the standard input descriptor open when the stream goes away.
  h->input = g_unix_input_stream_new(STDIN_FILENO, FALSE);
  // The first read is queued now, but its callback only runs once g_main_loop_run starts.
  read_next(*h);
  g_main_loop_run(h->loop);
  // The input closed or a signal came: the host ends, and its agents with it.
  zarn::end_app(*h->app);
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit skips static destructors and atexit handlers, so nothing is torn down under the detached
  // threads; it does not flush stdio, hence the flushes above.
  _exit(0);
}
