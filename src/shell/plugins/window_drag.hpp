#pragma once

// Window dragging by the page's header. The page marks its drag regions with the attribute
// `data-window-drag`; a main-button press inside one (not on a control within it) moves the
// window as its title bar would, and a double press maximises or restores it.

#include <string_view>

#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

inline constexpr std::string_view kWindowDragAttribute = "data-window-drag";

// Installs the page script and its native side on the window's web view; call it from the
// window's set-up, before the page loads.
void enable_window_drag(const PluginWindow& window);

std::string_view window_drag_page_script();

}  // namespace tavrenok::shell::plugins
