#pragma once

// The web view's end of the command bridge: turns script messages of the page into calls,
// and answers into values the page's promise settles with.

#include <string>

#include "shell/bridge.hpp"
#include "shell/page_origin.hpp"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace tavrenok::shell {

struct BridgeChannel {
  const Bridge& bridge;
  std::string window_label;
  WebKitWebView* web_view = nullptr;  // whose pages decide the call's origin
  PageOrigin page{};
};

// Registers the bridge's message handler and injects the bridge script, then each plug-in's
// page script in registration order. `channel` must outlive the manager.
// Makes `web_view` the view whose calls the channel answers and follows its page loads.
void watch_page(BridgeChannel& channel, WebKitWebView* web_view);

// Whether a message arriving now comes from the application's own page: the judgement the
// bridge makes of every call, for any other handler of the page's messages.
ExecutionContext context_of_message(const BridgeChannel& channel);

void attach_bridge(WebKitUserContentManager* manager, BridgeChannel& channel,
                   const std::vector<Plugin>& plugins);

}  // namespace tavrenok::shell
