#pragma once

// A plug-in of the shell. The page reaches its commands as "plugin:<name>|<command>"; the
// bridge checks each call against the permission grant (key, window label, origin) before
// the plug-in sees it, and answers "Command {} not found" for a command the plug-in lacks.
//
// Handlers run on the main thread. A handler that blocks (a dialog, file work) keeps the
// responder, moves the work off the main loop or onto a nested one, and answers later from
// any thread.

#include <functional>
#include <map>
#include <string>

#include "base/call_body.hpp"
#include "shell/call.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tavrenok::shell {

struct ScopeList;

struct PluginCall {
  std::string key;      // "plugin:dialog|open"
  std::string command;  // "open"
  base::CallBody body;  // argument object, or the raw bytes the page sent: as the commands get it
  CallHeaders headers;
  const ScopeList* scope = nullptr;  // the plug-in's global scope in the grant; null when it has none
  std::string window_label;
};

// What a plug-in's set-up may touch: the window and its web view, before the page loads.
struct PluginWindow {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

using PluginHandler = std::function<void(PluginCall call, Responder responder)>;

struct Plugin {
  std::string name;                                // "dialog", "fs", "opener"
  std::map<std::string, PluginHandler> commands;   // by command name, e.g. "open"
  std::function<void(const PluginWindow&)> setup;  // optional
  std::string page_script;                         // optional; injected into every page at document start
};

}  // namespace tavrenok::shell
