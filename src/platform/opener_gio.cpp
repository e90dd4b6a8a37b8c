// Opens through GIO's default applications; reveals through the file manager's D-Bus interface.
#include "platform/opener_gio.h"

#include <gio/gio.h>

#include <string>

#include "platform/gerror_slot.h"
#include "support/gobject_ptr.h"
#include "support/text.h"
#include "support/user_error.h"

namespace zarn {

namespace {

constexpr int kShowItemsTimeoutMs = 5000;

std::string file_uri(const std::filesystem::path& path) {
  std::filesystem::path full = std::filesystem::absolute(path);
  ErrorSlot err;
  GCharPtr uri(g_filename_to_uri(full.c_str(), nullptr, err.out()));
  if (uri == nullptr) throw UserError(err.text("that file cannot be opened"));
  return std::string(uri.get());
}

void launch_default(const std::string& uri) {
  ErrorSlot err;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, err.out()))
    throw UserError(err.text("nothing could open it"));
}

// Asks the file manager to show the item selected; false when none answers.
bool show_items(const std::string& uri) {
  ErrorSlot err;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, err.out()));
  if (bus == nullptr) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uri.c_str());
  GOwned<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, err.out()));
  return reply != nullptr;
}

class GioOpener : public Opener {
 public:
  void open_uri(std::string_view uri) override {
    if (uri.empty() || uri.find('\0') != std::string_view::npos)
      throw UserError("that address cannot be opened");
    launch_default(std::string(uri));
  }

  void open_path(const std::filesystem::path& path) override { launch_default(file_uri(path)); }

  void reveal(const std::filesystem::path& path) override {
    std::filesystem::path full = std::filesystem::absolute(path);
    if (show_items(file_uri(full))) return;
    std::filesystem::path folder = full.parent_path();
    launch_default(file_uri(folder.empty() ? full : folder));
  }
};

}  // namespace

std::unique_ptr<Opener> make_gio_opener() { return std::make_unique<GioOpener>(); }

}  // namespace zarn
