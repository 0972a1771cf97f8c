/*
 * Routes each page call by its name. Names without "plugin:" reach the command worker, and only
 * from a Local context. Plug-in names pass the permission check, are split into plug-in and
 * command, and go to the matching handler with the plug-in's global scope and the window label.
 * Each path either rejects the responder or hands it on.
 */
#include "shell/bridge.hpp"

#include <algorithm>

#include "base/command_texts.hpp"

namespace tavrenok::shell {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

}  // namespace

std::string command_not_allowed(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

Bridge::Bridge(const PermissionAuthority& authority, CommandHandler commands,
               const std::vector<Plugin>& plugins)
    : authority_(authority), plugins_(plugins), commands_(std::move(commands)) {}

void Bridge::handle(Call call, const CallOrigin& origin, Responder responder) const {
  if (!call.name.starts_with(kPluginPrefix)) {
    // The vault's commands answer only the application's own pages, never a page the window
    // was navigated to (a dropped file, say).
    if (origin.context != ExecutionContext::Local) {
      responder.reject(command_not_allowed(call.name));
      return;
    }
    // Returns at once; the worker answers the responder later on its own thread.
    commands_.submit(std::move(call.name), std::move(call.body), std::move(responder));
    return;
  }

  // The full name, prefix included, is checked before anything is parsed from it.
  if (!authority_.allows(call.name, origin.window_label, origin.context)) {
    responder.reject(command_not_allowed(call.name));
    return;
  }
  const std::string_view rest = std::string_view(call.name).substr(kPluginPrefix.size());
  // "plugin:dialog|open" gives plug-in "dialog" and command "open"; without a bar the whole rest
  // is the plug-in name and the command is empty.
  const auto bar = rest.find('|');
  const std::string_view plugin_name = rest.substr(0, bar);
  const std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);

  const auto plugin =
      std::find_if(plugins_.begin(), plugins_.end(), [&](const Plugin& p) { return p.name == plugin_name; });
  // The default iterator is never compared: when no plug-in matches, the first test below
  // short-circuits.
  const auto handler = plugin == plugins_.end() ? std::map<std::string, PluginHandler>::const_iterator{}
                                                : plugin->commands.find(std::string(command));
  if (plugin == plugins_.end() || handler == plugin->commands.end()) {
    responder.reject(base::command_not_found(call.name));
    return;
  }

  // Both the full name and the bare command travel on, the body and headers moved out of the call.
  PluginCall plugin_call{call.name,
                         std::string(command),
                         std::move(call.body),
                         std::move(call.headers),
                         authority_.global_scope(plugin_name),
                         origin.window_label};
  handler->second(std::move(plugin_call), std::move(responder));
}

}  // namespace tavrenok::shell
