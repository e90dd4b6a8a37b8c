// A notification server on the session bus that records every Notify call as
// one JSON line in the file given as its argument, and prints "ready" once it
// owns the name.
#include <gio/gio.h>

#include <cstdio>

#include "support/json.h"

namespace {

// The Notify signature here must match the format string that on_call unpacks, because
// g_variant_get reads the parameters by that layout.
const char kIntrospection[] = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

// Set once in main from argv, before the bus name is requested, so every callback sees it.
const char* g_record_path = nullptr;
// Each Notify answers with this value and then increments it, so ids run 1, 2, 3; the replaces
// argument plays no part.
guint32 g_next_id = 1;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "GetCapabilities") == 0) {
    const char* caps[] = {"body", "body-markup", nullptr};
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(^as)", const_cast<char**>(caps)));
  } else if (g_strcmp0(method, "Notify") == 0) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    // The & forms borrow strings from params without copying. The three trailing nullptr arguments
    // skip the actions array, the hints dictionary and the timeout.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr,
                  nullptr, nullptr);
    zarn::json line = {{"app", app}, {"summary", summary}, {"body", body}};
    // The file is opened in append mode per call and closed at once, so each JSON line is written
    // before the reply goes out. If the open fails, the record is lost but the caller still gets
    // an id.
    if (FILE* f = std::fopen(g_record_path, "a")) {
      std::fprintf(f, "%s\n", zarn::dump(line).c_str());
      std::fclose(f);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", g_next_id++));
  } else if (g_strcmp0(method, "CloseNotification") == 0) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "fake", "zarn-tests", "1", "1.2"));
  }
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer data) {
  // Static, so that it outlives this callback; the registration keeps a pointer to it.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  auto* info = static_cast<GDBusNodeInfo*>(data);
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                    info->interfaces[0], &vtable, nullptr, nullptr, nullptr);
}

// Printed only once the name is owned, so a test that waits for this line knows that Notify calls
// will reach this process.
void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_lost(GDBusConnection*, const gchar*, gpointer) {
  std::fprintf(stderr, "fake notification server: the name is taken or there is no bus\n");
  // Exits at once from inside the main loop's callback, with status 1, so whoever started the
  // process sees the failure.
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_notification_server RECORD_FILE\n");
    return 2;
  }
  g_record_path = argv[1];
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, on_name, on_lost, info, nullptr);
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
  return 0;
}
