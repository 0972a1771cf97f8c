#include "shell/plugins/desktop_clipboard.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "base/secret_wipe.hpp"
#include "shell/glib_owner.hpp"

namespace tavrenok::shell::plugins {

namespace {

struct ClipboardState;

// One text as the clipboard serves it; GTK hands it back to clear_copied when the clipboard
// is cleared or taken by another program.
struct Copied {
  ClipboardState* state;
  std::string text;
};

struct ClipboardState {
  const BridgeChannel* channel = nullptr;
  Copied* current = nullptr;  // what the clipboard still holds of ours, or null
};

GtkClipboard* desktop_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void serve_copied(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  const auto& copied = *static_cast<Copied*>(data);
  gtk_selection_data_set_text(selection, copied.text.data(), static_cast<gint>(copied.text.size()));
}

void clear_copied(GtkClipboard*, gpointer data) {
  auto* copied = static_cast<Copied*>(data);
  if (copied->state->current == copied) copied->state->current = nullptr;
  base::wipe(copied->text);
  delete copied;
}

// Whether the clipboard took the text: the display may refuse us its ownership.
bool put_text(ClipboardState& state, std::string text) {
  auto* copied = new Copied{&state, std::move(text)};
  // Set first: replacing our own earlier text hands that one to clear_copied during the call.
  state.current = copied;
  const GOwned<GtkTargetList> list(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_text_targets(list.get(), 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list.get(), &count);
  const bool taken = gtk_clipboard_set_with_data(desktop_clipboard(), targets, static_cast<guint>(count),
                                                 serve_copied, clear_copied, copied);
  gtk_target_table_free(targets, count);
  // Refused without handing the text back: it is still ours to drop.
  if (!taken && state.current == copied) clear_copied(nullptr, copied);
  return taken;
}

// Leaves alone whatever another program (or the user) put there since.
void clear_own_text(ClipboardState& state) {
  if (state.current != nullptr) gtk_clipboard_clear(desktop_clipboard());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& state = *static_cast<ClipboardState*>(data);
  // Judged before the message is read at all.
  if (context_of_message(*state.channel) != ExecutionContext::Local) {
    webkit_script_message_reply_return_error_message(reply, std::string(kClipboardRefused).c_str());
    return TRUE;
  }
  if (jsc_value_is_string(message)) {
    const GCharPtr chars(jsc_value_to_string(message));
    bool taken = false;
    if (chars) {
      const std::span<char> bytes(chars.get(), std::strlen(chars.get()));
      taken = put_text(state, std::string(bytes.data(), bytes.size()));
      // The text may be a secret value; this copy is cleared before it is freed.
      base::wipe(bytes);
    }
    // A copy the desktop did not take is not answered as done.
    if (!taken) {
      webkit_script_message_reply_return_error_message(reply, std::string(kClipboardNotTaken).c_str());
      return TRUE;
    }
  } else if (jsc_value_is_null(message)) {
    clear_own_text(state);
  }
  const GOwned<JSCValue> nothing(jsc_value_new_null(jsc_value_get_context(message)));
  webkit_script_message_reply_return_value(reply, nothing.get());
  return TRUE;
}

void on_window_destroyed(GtkWidget*, gpointer data) { clear_own_text(*static_cast<ClipboardState*>(data)); }

}  // namespace

void enable_desktop_clipboard(const PluginWindow& window, const BridgeChannel& channel) {
  auto* state = new ClipboardState{&channel, nullptr};
  g_object_set_data_full(G_OBJECT(window.web_view), "tavrenok-desktop-clipboard", state, [](gpointer data) {
    auto* held = static_cast<ClipboardState*>(data);
    clear_own_text(*held);
    delete held;
  });
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_window_destroyed), state);

  const std::string handler(kClipboardHandlerName);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.web_view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), nullptr);
  g_signal_connect(manager, ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_message), state);
}

}  // namespace tavrenok::shell::plugins
