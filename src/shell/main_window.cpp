#include "shell/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>

#include "shell/asset_scheme.hpp"
#include "shell/glib_owner.hpp"

namespace tavrenok::shell {

namespace {

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// The page's own background (vault-950 of its dark theme). The window and the web view
// show it until the page has drawn, so a start never flashes a light empty window.
constexpr GdkRGBA kPageBackground{10 / 255.0, 25 / 255.0, 41 / 255.0, 1.0};
constexpr const char* kWindowStyle = "window { background-color: rgb(10, 25, 41); }";

void apply_page_background(GtkWindow* window) {
  const GOwned<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), kWindowStyle, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                 GTK_STYLE_PROVIDER(style.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void apply_size_limits(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = pixels(config.min_width.value_or(0));
    geometry.min_height = pixels(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width ? pixels(*config.max_width) : G_MAXINT16;
    geometry.max_height = config.max_height ? pixels(*config.max_height) : G_MAXINT16;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0)
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

void apply_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.rgba.empty()) return;
  const GOwned<GBytes> bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  const GOwned<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                           icon.width, icon.height, icon.width * 4));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                               bool controlled_by_automation) {
  const GOwned<WebKitSettings> settings(webkit_settings_new());
  auto* web_view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, "settings",
                   settings.get(), "is-controlled-by-automation", controlled_by_automation, nullptr));
  // No page reaches the clipboard through the engine, neither to read nor to write: the
  // application's own page writes through the window's clipboard handler instead. Set once
  // the view exists, since a view under automation turns the engine's access on as it is made.
  webkit_settings_set_javascript_can_access_clipboard(webkit_web_view_get_settings(web_view), FALSE);
  webkit_web_view_set_background_color(web_view, &kPageBackground);
  return web_view;
}

GtkWindow* create_window(const WindowConfig& config, const WindowIcon& icon, WebKitWebView* web_view) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  apply_page_background(window);
  gtk_window_set_default_size(window, pixels(config.width), pixels(config.height));
  apply_size_limits(window, config);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorated);
  if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (config.x && config.y) {
    gtk_window_move(window, pixels(*config.x), pixels(*config.y));
  }
  apply_icon(window, icon);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window));
  return window;
}

std::string page_uri(const WindowConfig& config) {
  // The entry page is served at the origin's root, so the interface's routes start at "/".
  if (config.url == "index.html" || config.url == "/index.html") return std::string(kAppOrigin) + "/";
  return std::string(kAppOrigin) + (config.url.starts_with('/') ? "" : "/") + config.url;
}

}  // namespace tavrenok::shell
