#pragma once

// Window dragging by the page's header. The page marks its drag regions with the attribute
// `data-window-drag`; a main-button press inside one (not on a control within it) moves the
// window as its title bar would, and a double press maximises or restores it. Only the
// application's own page is answered, judged as the bridge judges its calls.

#include <string_view>

#include "shell/bridge_channel.hpp"
#include "shell/permission_grant.hpp"
#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

inline constexpr std::string_view kWindowDragAttribute = "data-window-drag";

inline constexpr std::string_view kWindowDragRefused = "Window dragging is not allowed for this page";

enum class DragAction { None, Move, ToggleMaximize, Refuse };

// What the page's `request` makes the window do; any page but the application's own is
// refused. A move needs the main button still held from the press that asked for it.
DragAction drag_action(std::string_view request, ExecutionContext origin, bool primary_held);

// Installs the page script and its native side on the window's web view; call it from the
// window's set-up, before the page loads. `channel` judges where a message comes from and
// must outlive the web view.
void enable_window_drag(const PluginWindow& window, const BridgeChannel& channel);

std::string_view window_drag_page_script();

}  // namespace tavrenok::shell::plugins
