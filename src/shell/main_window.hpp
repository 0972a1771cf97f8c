#pragma once

// The top-level window and its one web view, made from the window's configuration.

#include <string>

#include "shell/app_config.hpp"
#include "shell/startup_context.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace tavrenok::shell {

WebKitWebView* create_web_view(WebKitWebContext* context, WebKitUserContentManager* manager,
                               bool controlled_by_automation);

// Shows `web_view` in a new window; the window holds the view's only reference.
GtkWindow* create_window(const WindowConfig& config, const WindowIcon& icon, WebKitWebView* web_view);

// The address of the window's page on the application's own scheme.
std::string page_uri(const WindowConfig& config);

}  // namespace tavrenok::shell
