/*
 * Installs the native half of dragging by the header on a web view. The button press and release
 * handlers record the last press in a DragState that the script-message handler shares. The page
 * script posts "move" or "toggle-maximize", and on_message lets drag_action decide, using the
 * recorded press to start the window system's move. The state is stored on the web view and freed
 * with it.
 */
#include "shell/plugins/window_drag.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/glib_owner.hpp"

namespace tavrenok::shell::plugins {

namespace {

constexpr const char* kHandlerName = "tavrenokWindowDrag";

// The last press on the web view: the window system's move must start from a press that
// is still held, with its own position and time.
struct DragState {
  GtkWindow* window = nullptr;
  const BridgeChannel* channel = nullptr;
  bool held = false;
  guint button = 0;
  gint root_x = 0;
  gint root_y = 0;
  guint32 time = 0;
};

// Returns FALSE so the press still reaches the page, whose mousedown handler is what sends the
// message.
gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& state = *static_cast<DragState*>(data);
  state.held = true;
  state.button = event->button;
  state.root_x = static_cast<gint>(event->x_root);
  state.root_y = static_cast<gint>(event->y_root);
  state.time = event->time;
  return FALSE;
}

gboolean on_release(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<DragState*>(data)->held = false;
  return FALSE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& state = *static_cast<DragState*>(data);
  // Judged before the message is read at all.
  const ExecutionContext origin = context_of_message(*state.channel);
  std::string request;
  // A page that is not local never has its text read, and a message that is not a string leaves
  // the request empty, which asks for nothing.
  if (origin == ExecutionContext::Local && jsc_value_is_string(message)) {
    const GCharPtr text(jsc_value_to_string(message));
    if (text) request = text.get();
  }
  // A move counts only a held primary press; a held right button, or no press since the last move,
  // gives None.
  switch (drag_action(request, origin, state.held && state.button == GDK_BUTTON_PRIMARY)) {
    case DragAction::Refuse:
      // The error reply rejects the page's promise, and the page script swallows that.
      webkit_script_message_reply_return_error_message(reply, std::string(kWindowDragRefused).c_str());
      return TRUE;
    case DragAction::Move:
      // The window system now owns the pointer until the button is let go.
      state.held = false;
      gtk_window_begin_move_drag(state.window, static_cast<gint>(state.button), state.root_x, state.root_y,
                                 state.time);
      break;
    case DragAction::ToggleMaximize:
      if (gtk_window_is_maximized(state.window)) {
        gtk_window_unmaximize(state.window);
      } else {
        gtk_window_maximize(state.window);
      }
      break;
    case DragAction::None:
      break;
  }
  // Every request that is not refused gets null, even one that did nothing; returning TRUE tells
  // WebKit the reply is taken care of.
  const GOwned<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
  webkit_script_message_reply_return_value(reply, nothing.get());
  return TRUE;
}

}  // namespace

// Example: "move" from the local page with the main button held gives Move, and without it held
// gives None; any request from another origin gives Refuse, even an unknown one.
DragAction drag_action(std::string_view request, ExecutionContext origin, bool primary_held) {
  if (origin != ExecutionContext::Local) return DragAction::Refuse;
  if (request == "move") return primary_held ? DragAction::Move : DragAction::None;
  if (request == "toggle-maximize") return DragAction::ToggleMaximize;
  return DragAction::None;
}

void enable_window_drag(const PluginWindow& window, const BridgeChannel& channel) {
  auto* state = new DragState{};
  state->window = window.window;
  state->channel = &channel;
  // The state is deleted when this data is dropped from the web view.
  g_object_set_data_full(G_OBJECT(window.web_view), "tavrenok-window-drag", state,
                         [](gpointer data) { delete static_cast<DragState*>(data); });
  g_signal_connect(window.web_view, "button-press-event", G_CALLBACK(on_press), state);
  g_signal_connect(window.web_view, "button-release-event", G_CALLBACK(on_release), state);

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.web_view);
  // The name must match window.webkit.messageHandlers.tavrenokWindowDrag in the page script; a
  // null world name means the page's default world.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_message), state);

  const std::string source(window_drag_page_script());
  // Only the top frame gets the script, and it runs at document start.
  const GOwned<WebKitUserScript> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace tavrenok::shell::plugins
