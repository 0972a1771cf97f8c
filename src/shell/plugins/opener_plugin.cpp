/*
 * Hands addresses and files to the desktop's default handlers through GIO and GTK. open_url checks
 * its argument step by step and then launches the default handler asynchronously.
 * reveal_item_in_dir asks the file manager on the session bus to show the item, and falls back to
 * opening its parent folder. Each launch carries a heap PendingOpen as callback data; the callback
 * that ends the chain frees it and resolves or rejects the call's responder.
 */
#include "shell/plugins/opener_plugin.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "shell/glib_owner.hpp"
#include "shell/plugins/call_arguments.hpp"
#include "shell/plugins/fs_path.hpp"

namespace tavrenok::shell::plugins {

namespace {

struct PendingOpen {
  Responder responder;
  std::string what;  // the address or path, for the error text
};

// Null when there is no default display; the launch then goes ahead without a launch context.
GOwned<GAppLaunchContext> launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  return GOwned<GAppLaunchContext>(
      display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr);
}

// Takes ownership of the PendingOpen handed over by launch_default, so it is freed on both
// outcomes; on failure GIO sets the error whose message ends the rejection text.
void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingOpen> pending(static_cast<PendingOpen*>(data));
  GError* failure = nullptr;
  const bool launched = g_app_info_launch_default_for_uri_finish(result, &failure);
  const GOwned<GError> error(failure);
  if (launched) {
    pending->responder.resolve_json("null");
  } else {
    pending->responder.reject("Cannot open " + pending->what + ": " + error->message);
  }
}

// Ownership of `pending` passes to on_launched.
void launch_default(const std::string& uri, PendingOpen* pending) {
  const GOwned<GAppLaunchContext> context = launch_context();
  g_app_info_launch_default_for_uri_async(uri.c_str(), context.get(), nullptr, on_launched, pending);
}

// The scope's patterns and the address parser both let these through, and the handler the
// desktop launches may take what follows a blank or a line feed as more of its command.
bool has_blank_or_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

// Each failed check rejects at once and launches nothing; only an address that passes them all
// reaches the default handler.
void open_url(const PluginCall& call, Responder responder) {
  auto url = text_argument(call, "url");
  if (!url) {
    return responder.reject(url.error());
  }
  // A program named by the page would let the page choose what runs on the machine.
  if (!member_or_null(call, "with").is_null()) {
    return responder.reject("Opening with a named program is not allowed");
  }
  if (has_blank_or_control(*url)) {
    return responder.reject("Invalid URL: " + *url);
  }
  // A call that carries no scope opens nothing.
  if (call.scope == nullptr || !scope_allows(*call.scope, "url", *url)) {
    return responder.reject("Not allowed to open URL: " + *url);
  }
  if (!g_uri_is_valid(url->c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return responder.reject("Invalid URL: " + *url);
  }
  // The responder moves into the pending record; from here on only on_launched settles it.
  launch_default(*url, new PendingOpen{std::move(responder), *url});
}

// Without a file manager that can select the item, the folder that holds it is opened.
void open_holding_folder(PendingOpen* pending) {
  // Reuses the same pending record, so on_launched settles the responder with the outcome of the
  // folder launch.
  const std::filesystem::path folder = std::filesystem::path(pending->what).parent_path();
  const GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  launch_default(uri ? uri.get() : "", pending);
}

// Any D-Bus failure, including a missing FileManager1 service or the 5000 ms timeout, falls back
// to the holding folder, which takes over the record; on success the record is freed here.
void on_items_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingOpen*>(data);
  GError* failure = nullptr;
  const GOwned<GVariant> answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &failure));
  const GOwned<GError> error(failure);
  if (!answer) {
    return open_holding_folder(pending);
  }
  pending->responder.resolve_json("null");
  delete pending;
}

void reveal_item_in_dir(const PluginCall& call, Responder responder) {
  auto text = text_argument(call, "path");
  if (!text) {
    return responder.reject(text.error());
  }
  auto path = resolve_fs_path(*text);
  if (!path) {
    return responder.reject(path.error());
  }
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) {
    return responder.reject("Cannot reveal " + path->string() + ": No such file or directory");
  }
  // Without a session bus or a URI for the path, the file manager is skipped and the holding
  // folder is opened.
  const GOwned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  const GCharPtr uri(g_filename_to_uri(path->c_str(), nullptr, nullptr));
  auto* pending = new PendingOpen{std::move(responder), path->string()};
  if (bus == nullptr || !uri) {
    return open_holding_folder(pending);
  }
  const char* uris[] = {uri.get(), nullptr};
  // ShowItems takes a list of URIs and a startup id, which is left empty here.
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_items_shown, pending);
}

}  // namespace

Plugin opener_plugin() {
  Plugin plugin;
  plugin.name = "opener";
  plugin.commands["open_url"] = open_url;
  plugin.commands["reveal_item_in_dir"] = reveal_item_in_dir;
  plugin.page_script = std::string(opener_page_script());
  return plugin;
}

}  // namespace tavrenok::shell::plugins
