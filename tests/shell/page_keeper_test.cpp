/*
 * Tests the pure decisions that keep the web page in place: which context-menu items survive,
 * which keys and mouse buttons would move the page, and which navigations a window may start. Each
 * is a free function over plain values, so every test is a table of inputs with the expected
 * outcome checked row by row.
 */
#include "shell/page_keeper.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell {
namespace {

using Items = std::vector<WebKitContextMenuAction>;

TEST(KeptMenuItems, OnlyTheEditingItemsOfATextField) {
  // What the engine offers on a text field and on the page around it.
  const Items field = {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
                       WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                       WEBKIT_CONTEXT_MENU_ACTION_CUT,
                       WEBKIT_CONTEXT_MENU_ACTION_COPY,
                       WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                       WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
                       WEBKIT_CONTEXT_MENU_ACTION_DELETE,
                       WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                       WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
                       WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                       WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
                       WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
                       WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI};
  const Items page = {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                      WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD};
  const Items selection = {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT};
  // On a text field only cut, copy, paste and select all are kept, in the order offered.
  // Separators (NO_ACTION), paste as plain text, delete, spelling and input-method items are
  // dropped.
  const Items editing = {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                         WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};
  struct Case {
    const char* name;
    const Items& offered;
    bool on_text_field;
    Items kept;
  };
  const Case cases[] = {
      {"a text field", field, true, editing},
      {"the page", page, false, {}},
      {"selected text of the page", selection, false, {}},
      {"a text field offered navigation items", page, true, {}},
      {"a text field offered only a copy", selection, true, {WEBKIT_CONTEXT_MENU_ACTION_COPY}},
      {"a text field offered nothing", {}, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kept_menu_items(c.offered, c.on_text_field), c.kept) << c.name;
  }
}

TEST(PageMovingKey, ReloadAndHistoryKeysOnly) {
  struct Case {
    const char* name;
    guint keyval;
    guint state;
    bool moves;
  };
  const guint ctrl = GDK_CONTROL_MASK;
  const guint shift = GDK_SHIFT_MASK;
  const guint alt = GDK_MOD1_MASK;
  // Modifiers matter per key. F5 moves the page with any modifier. R needs Ctrl, with or without
  // Shift or Caps Lock, since both r and R are accepted. The arrows, the keypad left arrow and
  // Home need Alt. The keyboard's dedicated Back, Forward, Reload and Refresh keys need none.
  const Case cases[] = {
      {"F5", GDK_KEY_F5, 0, true},
      {"Ctrl+F5", GDK_KEY_F5, ctrl, true},
      {"Shift+F5", GDK_KEY_F5, shift, true},
      {"Ctrl+R", GDK_KEY_r, ctrl, true},
      {"Ctrl+Shift+R", GDK_KEY_R, ctrl | shift, true},
      {"Ctrl+R with Caps Lock", GDK_KEY_R, ctrl | GDK_LOCK_MASK, true},
      {"Alt+Left", GDK_KEY_Left, alt, true},
      {"Alt+Right", GDK_KEY_Right, alt, true},
      {"Alt+Left on the keypad", GDK_KEY_KP_Left, alt, true},
      {"Alt+Home", GDK_KEY_Home, alt, true},
      {"the keyboard's Back key", GDK_KEY_Back, 0, true},
      {"the keyboard's Forward key", GDK_KEY_Forward, 0, true},
      {"the keyboard's Reload key", GDK_KEY_Reload, 0, true},
      {"the keyboard's Refresh key", GDK_KEY_Refresh, 0, true},
      {"r typed", GDK_KEY_r, 0, false},
      {"R typed", GDK_KEY_R, shift, false},
      {"Alt+R", GDK_KEY_r, alt, false},
      {"Left", GDK_KEY_Left, 0, false},
      {"Ctrl+Left", GDK_KEY_Left, ctrl, false},
      {"Shift+Right", GDK_KEY_Right, shift, false},
      {"Home", GDK_KEY_Home, 0, false},
      {"BackSpace", GDK_KEY_BackSpace, 0, false},
      {"Ctrl+F", GDK_KEY_f, ctrl, false},
      {"Ctrl+S", GDK_KEY_s, ctrl, false},
      {"Ctrl+L", GDK_KEY_l, ctrl, false},
      {"F6", GDK_KEY_F6, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_page_moving_key(c.keyval, c.state), c.moves) << c.name;
  }
}

TEST(HistoryButton, TheMousesBackAndForwardButtons) {
  for (guint button = 1; button <= 12; ++button) {
    // Of buttons 1 through 12 only 8 and 9 count as history buttons.
    EXPECT_EQ(is_history_button(button), button == 8 || button == 9) << button;
  }
}

TEST(AllowsNavigation, OnlyTheWindowsOwnLoadOfItsOwnPage) {
  struct Case {
    WebKitNavigationType type;
    const char* uri;
    bool allowed;
  };
  // Only a navigation of type OTHER to the tavrenok scheme with host exactly localhost passes,
  // with or without a path or query. Reload, back/forward, link clicks and form submits are
  // refused even for the application's own address.
  const Case cases[] = {
      {WEBKIT_NAVIGATION_TYPE_OTHER, "tavrenok://localhost/", true},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "tavrenok://localhost/configs?project=a&env=b", true},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "tavrenok://localhost", true},
      {WEBKIT_NAVIGATION_TYPE_RELOAD, "tavrenok://localhost/", false},
      {WEBKIT_NAVIGATION_TYPE_BACK_FORWARD, "tavrenok://localhost/dashboard", false},
      {WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, "tavrenok://localhost/settings", false},
      {WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED, "tavrenok://localhost/?username=ada", false},
      {WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED, "tavrenok://localhost/", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "https://example.org/", false},
      {WEBKIT_NAVIGATION_TYPE_LINK_CLICKED, "https://example.org/", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "file:///home/ada/Downloads/page.html", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "data:text/html,<title>dropped</title>", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "about:blank", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "tavrenok://localhost.example.org/", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "tavrenok://localhost@example.org/", false},
      {WEBKIT_NAVIGATION_TYPE_OTHER, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allows_navigation(c.type, c.uri), c.allowed) << c.type << " " << c.uri;
  }
}

}  // namespace
}  // namespace tavrenok::shell
