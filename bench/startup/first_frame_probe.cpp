/*
 * Ends the process once the page in a web view has drawn its first frame. `exit_on_first_frame`
 * registers a script message handler named "firstFrame" on the view's content manager, injects a
 * top-frame script that posts to it, and connects `on_first_frame` to that message. It must be
 * called before the view loads its page, so that the script is in place when the document ends.
 */
#include "first_frame_probe.hpp"

#include <unistd.h>
#include <webkit2/webkit2.h>

namespace tavrenok::bench {

namespace {

// The first callback runs before the next paint; the second is queued for the frame after, so by
// the time it posts, at least one frame has been drawn.
constexpr const char* kScript =
    "requestAnimationFrame(() => requestAnimationFrame(() => "
    "window.webkit.messageHandlers.firstFrame.postMessage(0)));";

// _exit skips destructors and GTK teardown, so the process ends at once and its exit time marks
// the frame.
void on_first_frame(WebKitUserContentManager*, JSCValue*, gpointer) { _exit(0); }

}  // namespace

void exit_on_first_frame(WebKitWebView* web_view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
  webkit_user_content_manager_register_script_message_handler(manager, "firstFrame");
  g_signal_connect(manager, "script-message-received::firstFrame", G_CALLBACK(on_first_frame), nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace tavrenok::bench
