#pragma once

// Keeps the window on the application's own page, as a desktop program's window behaves:
// the engine's context menu offers only the editing items, and only on a text field; no key,
// mouse button or menu reloads the page or moves it through its history; and no frame loads
// an address but the application's own (links go to the opener plug-in instead).

#include <webkit2/webkit2.h>

#include <string_view>
#include <vector>

namespace tavrenok::shell {

// Connects the context menu, key, button and navigation-policy handlers of the window.
void keep_on_own_page(GtkWindow* window, WebKitWebView* web_view);

// The context menu's items that stay, in the engine's order: on a text field its Cut, Copy,
// Paste and Select All; elsewhere none, and then no menu is shown.
std::vector<WebKitContextMenuAction> kept_menu_items(const std::vector<WebKitContextMenuAction>& offered,
                                                     bool on_text_field);

// A key that would reload the page or move through its history (F5, Ctrl+R, Alt+Left, the
// keyboard's Back key and the like); `state` is the event's modifier mask.
bool is_page_moving_key(guint keyval, guint state);

// The mouse's back and forward buttons.
bool is_history_button(guint button);

// Whether a navigation of the window may go ahead: only a load of the application's own
// address, never a reload, a step through the history, a followed link or a submitted form.
bool allows_navigation(WebKitNavigationType type, std::string_view uri);

}  // namespace tavrenok::shell
