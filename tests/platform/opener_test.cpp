// The GIO opener against a stand-in default application, registered through
// a private XDG data and config folder.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/opener_gio.h"
#include "support/test_support.h"

namespace zarn {
namespace {

using testing::read_file;

// Wraps the path in single quotes, so spaces in temporary paths survive both the generated script
// and the probe command line.
std::string shell_quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Builds a private XDG data and config folder. It holds a desktop entry whose command appends its
// first argument to opened.log, and a mimeapps.list that makes that entry the default for every
// listed type.
class GioOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    auto root = dir.path();
    std::filesystem::create_directories(root / "data/applications");
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "files");
    auto script = root / "fake-open.sh";
    // Each launch appends one line, which `wait_for_lines` counts.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << shell_quoted(log()) << "\n";
    // Sets the permissions to exactly owner read, write and execute, which the desktop entry needs
    // to run it.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The types the tests open are Markdown files, folders for the reveal fallback, spreadsheets
    // and https addresses. PNG is absent, so picture.png has no handler.
    const char* types[] = {"text/plain",
                           "text/markdown",
                           "text/html",
                           "inode/directory",
                           "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                           "x-scheme-handler/https"};
    std::ofstream desktop(root / "data/applications/zarn-test-open.desktop");
    // `%u` passes a single target to the script.
    desktop << "[Desktop Entry]\nType=Application\nName=Zarn test opener\nNoDisplay=true\n"
            << "Exec=" << script.string() << " %u\nMimeType=";
    std::ofstream defaults(root / "config/mimeapps.list");
    defaults << "[Default Applications]\n";
    // The same loop fills both the entry's MimeType list and the defaults, so the two always name
    // the same types.
    for (const char* t : types) {
      desktop << t << ";";
      defaults << t << "=zarn-test-open.desktop\n";
    }
    desktop << "\n";
  }

  std::filesystem::path log() const { return dir.path() / "opened.log"; }

  // Runs the probe; answers its exit status and fills what it printed.
  int probe(const std::string& mode, const std::string& target, std::string* out = nullptr) {
    // Each probe is a fresh process. Display variables are removed, XDG points at the private
    // folders with /usr/share for the shared MIME data, and the session bus address names a socket
    // that does not exist, so no bus service answers.
    auto root = dir.path();
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=" + shell_quoted(root / "data") +
        " XDG_CONFIG_HOME=" + shell_quoted(root / "config") +
        " XDG_DATA_DIRS=/usr/share DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/zarn-bus " +
        ZARN_OPENER_PROBE_BIN + " " + mode + " " + shell_quoted(target);
    int status = -1;
    // The probe prints either "ok" or the opener's error sentence. A status of 1 means the opener
    // raised a user error.
    std::string printed = testing::run_shell(command, &status);
    if (out != nullptr) *out = printed;
    return status;
  }

  // The launched handler runs on its own: wait for its line.
  std::string wait_for_lines(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      text = read_file(log());
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
  }

  testing::TempDir dir;
};

// The log accumulates, so the second wait asks for two lines and compares both.
TEST_F(GioOpener, OpensFilesAndAddressesInTheDefaultApplication) {
  auto file = dir.path() / "files" / "Q3-plan.md";
  std::ofstream(file) << "# Plan\n";
  ASSERT_EQ(probe("path", file.string()), 0);
  // GIO hands a local file to a %u handler as its path.
  EXPECT_EQ(wait_for_lines(1), file.string() + "\n");
  ASSERT_EQ(probe("uri", "https://example.com/a?b=c&d"), 0);
  EXPECT_EQ(wait_for_lines(2), file.string() + "\nhttps://example.com/a?b=c&d\n");
}

TEST_F(GioOpener, RevealFallsBackToOpeningTheFolder) {
  // No file manager answers on this bus address, so the folder itself opens.
  auto file = dir.path() / "files" / "plan.xlsx";
  std::ofstream(file) << "x";
  // Reveal succeeds even though the request falls back to opening the containing folder.
  ASSERT_EQ(probe("reveal", file.string()), 0);
  EXPECT_EQ(wait_for_lines(1), (dir.path() / "files").string() + "\n");
}

// With no handler for PNG the probe exits 1 with a message other than "ok", and the fake handler
// never runs, so the log is never created.
TEST_F(GioOpener, NothingToOpenItIsTheOpenersSentence) {
  auto file = dir.path() / "files" / "picture.png";
  std::ofstream(file) << "\x89PNG\r\n\x1a\n";
  std::string out;
  EXPECT_EQ(probe("path", file.string(), &out), 1);
  EXPECT_FALSE(out.empty());
  EXPECT_NE(out, "ok\n");
  EXPECT_FALSE(std::filesystem::exists(log()));
}

// A file manager on the session bus that records what it was asked to show.
class FakeFileManager {
 public:
  // Starts the bus thread and waits up to 20 s for `run` to publish its result. If the wait times
  // out, `owned_` is still false, so `ready` reports failure.
  FakeFileManager() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ready_; });
  }
  // Quitting the loop lets `run` return and clean up, and only then is the thread joined.
  ~FakeFileManager() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    thread_.join();
  }
  // Reports whether the name was obtained, not just that `run` has finished setting up.
  bool ready() {
    std::lock_guard<std::mutex> guard(mutex_);
    return owned_;
  }
  std::vector<std::string> shown() {
    std::lock_guard<std::mutex> guard(mutex_);
    return shown_;
  }

 private:
  // Runs on the manager's thread for each call to the registered object. Only ShowItems records
  // its URIs, under the mutex because the test thread reads them. Every call is answered with an
  // empty reply.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self_ptr) {
    auto* self = static_cast<FakeFileManager*>(self_ptr);
    if (std::string(method) == "ShowItems") {
      GVariantIter* uris = nullptr;
      const gchar* startup = nullptr;
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      const gchar* uri = nullptr;
      std::lock_guard<std::mutex> guard(self->mutex_);
      while (g_variant_iter_next(uris, "&s", &uri)) self->shown_.push_back(uri);
      g_variant_iter_free(uris);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Pushes a fresh main context as this thread's default before getting the bus, so that the
  // object's calls are dispatched by this thread's loop rather than by the test's thread.
  void run() {
    static const char* xml =
        "<node><interface name='org.freedesktop.FileManager1'>"
        "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
        "<arg type='s' name='startup_id' direction='in'/></method>"
        "</interface></node>";
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    bool owned = false;
    if (bus != nullptr) {
      g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", info->interfaces[0],
                                        &vtable, this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 code = 0;
        g_variant_get(reply, "(u)", &code);
        // Anything other than primary ownership leaves `owned` false.
        owned = code == 1;  // primary owner
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      owned_ = owned;
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    // Runs only after the destructor quits the loop. Resources are released in the reverse order
    // of their creation.
    g_main_loop_unref(loop_);
    g_dbus_node_info_unref(info);
    if (bus != nullptr) g_object_unref(bus);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool owned_ = false;
  std::vector<std::string> shown_;
};

// Needs a private session bus, which the ZDX_TEST_SESSION_BUS flag signals. The file name has a
// space, and the manager must receive exactly one URI, equal to GLib's own URI for that file.
TEST(GioOpenerBus, RevealAsksTheFileManager) {
  const char* flag = std::getenv("ZDX_TEST_SESSION_BUS");
  if (flag == nullptr || std::string(flag) != "1") GTEST_SKIP() << "runs in its own D-Bus session";
  FakeFileManager manager;
  ASSERT_TRUE(manager.ready());
  testing::TempDir dir;
  auto file = dir.path() / "Q3 plan.xlsx";
  std::ofstream(file) << "x";
  make_gio_opener()->reveal(file);
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  EXPECT_EQ(manager.shown(), std::vector<std::string>{uri});
  g_free(uri);
}

}  // namespace
}  // namespace zarn
