#pragma once

// The page's way onto the desktop clipboard. The web view itself lets no page at the
// clipboard, so copies made after dialogs and awaited calls come here instead: the page
// posts a text to put on the clipboard, or null to clear it again. Nothing here reads the
// clipboard. Only the application's own page is answered, judged as the bridge judges its
// calls. The text the program put there last is cleared when the page asks and when the
// window closes, unless something else has been copied since.

#include <string_view>

#include "shell/bridge_channel.hpp"
#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

inline constexpr std::string_view kClipboardHandlerName = "tavrenokClipboard";

inline constexpr std::string_view kClipboardRefused = "The clipboard is not available for this page";
inline constexpr std::string_view kClipboardNotTaken = "The desktop did not take the text onto the clipboard";

// Installs the native side on the window's web view; call it from the window's set-up.
// `channel` judges where a message comes from and must outlive the web view.
void enable_desktop_clipboard(const PluginWindow& window, const BridgeChannel& channel);

}  // namespace tavrenok::shell::plugins
