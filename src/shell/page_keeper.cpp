#include "shell/page_keeper.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "shell/asset_scheme.hpp"

namespace tavrenok::shell {

namespace {

constexpr std::array kEditingItems{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                   WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};

bool is_editing_item(WebKitContextMenuAction action) {
  return std::find(kEditingItems.begin(), kEditingItems.end(), action) != kEditingItems.end();
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  std::vector<WebKitContextMenuAction> offered;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    offered.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  }
  const auto kept = kept_menu_items(offered, webkit_hit_test_result_context_is_editable(hit));
  if (kept.empty()) return TRUE;  // no menu at all

  // The engine's own items are kept (they know whether there is anything to cut or paste);
  // everything else goes, separators too, and one separator sets Select All apart.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (!is_editing_item(webkit_context_menu_item_get_stock_action(entry)))
      webkit_context_menu_remove(menu, entry);
  }
  g_list_free(items);
  const guint count = webkit_context_menu_get_n_items(menu);
  if (count > 1 && webkit_context_menu_item_get_stock_action(webkit_context_menu_get_item_at_position(
                       menu, count - 1)) == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL) {
    webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), static_cast<gint>(count - 1));
  }
  return FALSE;
}

// Before the window hands the key to the web view.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  return is_page_moving_key(event->keyval, event->state) ? TRUE : FALSE;
}

gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer) {
  return is_history_button(event->button) ? TRUE : FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the engine's own handling
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new window is never opened; links the user means to follow reach the desktop's
  // browser through the opener plug-in.
  const bool allowed =
      type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      allows_navigation(webkit_navigation_action_get_navigation_type(action), uri ? uri : "");
  if (allowed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

std::vector<WebKitContextMenuAction> kept_menu_items(const std::vector<WebKitContextMenuAction>& offered,
                                                     bool on_text_field) {
  std::vector<WebKitContextMenuAction> kept;
  if (!on_text_field) return kept;
  std::copy_if(offered.begin(), offered.end(), std::back_inserter(kept), is_editing_item);
  return kept;
}

bool is_page_moving_key(guint keyval, guint state) {
  const guint mods = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  const bool ctrl = (mods & GDK_CONTROL_MASK) != 0;
  const bool alt = (mods & GDK_MOD1_MASK) != 0;
  switch (keyval) {
    case GDK_KEY_F5:
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_Reload:
    case GDK_KEY_Refresh:
    case GDK_KEY_Stop:
    case GDK_KEY_HomePage:
      return true;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return ctrl;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Home:
      return alt && !ctrl;
    default:
      return false;
  }
}

bool is_history_button(guint button) { return button == 8 || button == 9; }

bool allows_navigation(WebKitNavigationType type, std::string_view uri) {
  // The window's own load of its page is the one kind of navigation there is: a reload, a step
  // through the history, a followed link or a submitted form would each start the page afresh,
  // locked, with whatever was being edited lost.
  return type == WEBKIT_NAVIGATION_TYPE_OTHER && is_app_uri(uri);
}

void keep_on_own_page(GtkWindow* window, WebKitWebView* web_view) {
  g_signal_connect(web_view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(web_view, "button-release-event", G_CALLBACK(on_button), nullptr);
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace tavrenok::shell
