#include "shell/application.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <cstdio>
#include <memory>

#include "shell/asset_scheme.hpp"
#include "shell/bridge_channel.hpp"
#include "shell/glib_owner.hpp"
#include "shell/main_window.hpp"
#include "shell/page_keeper.hpp"
#include "shell/page_loss_report.hpp"
#include "shell/plugins/desktop_clipboard.hpp"
#include "shell/plugins/window_drag.hpp"

namespace tavrenok::shell {

namespace {

// Everything the running shell holds; lives on run()'s stack until the loop ends.
struct Running {
  const StartupContext& context;
  const WindowConfig& window_config;
  const std::vector<Plugin>& plugins;
  GOwned<WebKitWebContext> web_context{};
  GOwned<WebKitUserContentManager> content_manager{};
  BridgeChannel* channel = nullptr;
  WebKitWebView* web_view = nullptr;
  GtkWindow* window = nullptr;
};

// The engine opens its remote inspector to whoever can reach the address these name, and
// from there any script runs in the vault page and calls every command. WebDriver drives
// the test build through the first one; nothing may reach the product that way.
void close_remote_inspector(bool allow_automation) {
  if (!allow_automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

void on_window_destroyed(GtkWidget*, gpointer) { gtk_main_quit(); }

// WebKit asks to close the view when an automation session closes its window.
void on_web_view_close(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

WebKitWebView* open_main_window(Running& running, bool controlled_by_automation) {
  running.web_view =
      create_web_view(running.web_context.get(), running.content_manager.get(), controlled_by_automation);
  watch_page(*running.channel, running.web_view);
  running.window = create_window(running.window_config, running.context.window_icon, running.web_view);
  g_signal_connect(running.window, "destroy", G_CALLBACK(on_window_destroyed), nullptr);
  g_signal_connect(running.web_view, "close", G_CALLBACK(on_web_view_close), running.window);
  keep_on_own_page(running.window, running.web_view);
  if (controlled_by_automation) report_page_loss(running.web_view);

  const PluginWindow plugin_window{running.window_config.label, running.window, running.web_view};
  plugins::enable_window_drag(plugin_window, *running.channel);
  plugins::enable_desktop_clipboard(plugin_window, *running.channel);
  for (const Plugin& plugin : running.plugins) {
    if (plugin.setup) plugin.setup(plugin_window);
  }
  webkit_web_view_load_uri(running.web_view, page_uri(running.window_config).c_str());
  return running.web_view;
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  try {
    // The program has one window; a session asking for another gets the same one.
    return running.web_view ? running.web_view : open_main_window(running, true);
  } catch (const std::exception& e) {
    g_critical("cannot open the window for automation: %s", e.what());
    return nullptr;
  }
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& running = *static_cast<Running*>(data);
  const GOwned<WebKitApplicationInfo> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), running.context.package.name.c_str());
  const SemanticVersion& v = running.context.package.version;
  webkit_application_info_set_version(info.get(), v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

}  // namespace

void Application::register_plugin(Plugin plugin) {
  for ([[maybe_unused]] const Plugin& existing : plugins_) assert(existing.name != plugin.name);
  plugins_.push_back(std::move(plugin));
}

Status<std::string> Application::run(StartupContext context, const RunOptions& options) {
  if (context.config.windows.empty()) return Err{std::string("the configuration has no window")};
  close_remote_inspector(options.allow_automation);
  if (!gtk_init_check(nullptr, nullptr))
    return Err{std::string("failed to initialise GTK: cannot open the display")};
  g_set_application_name(context.config.product_name.c_str());

  const WindowConfig& window_config = context.config.windows.front();
  const AssetServer server{context.assets, context.config.content_security_policy};
  const Bridge bridge(context.authority, commands_, plugins_);
  BridgeChannel channel{bridge, window_config.label, nullptr};

  Running running{context, window_config, plugins_};
  running.channel = &channel;
  running.web_context.reset(webkit_web_context_new());
  register_asset_scheme(running.web_context.get(), server);
  running.content_manager.reset(webkit_user_content_manager_new());
  attach_bridge(running.content_manager.get(), channel, plugins_);

  if (options.allow_automation) {
    webkit_web_context_set_automation_allowed(running.web_context.get(), TRUE);
    g_signal_connect(running.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &running);
  } else {
    open_main_window(running, false);
  }

  gtk_main();

  if (!bridge.finish_commands(kCloseWait)) {
    // A command that has not ended (a read that never returns, say) still works on the
    // program's state from its thread, so nothing may be torn down under it: the process
    // ends here instead, as a close that finished would. The session dies with it.
    std::fflush(nullptr);
    _exit(0);
  }
  return Unit{};
}

}  // namespace tavrenok::shell
