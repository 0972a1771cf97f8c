#pragma once

// The opener plug-in "opener": hands addresses and files to the desktop's default handlers.
//
//   open_url          {url, with}  -> null once the default handler for the address has been
//                                     launched; only addresses the plug-in's scope admits
//                                     (field "url"), and never with a named program
//   reveal_item_in_dir {path}      -> null once the file manager shows the item

#include <string_view>

#include "shell/plugin.hpp"

namespace tavrenok::shell::plugins {

Plugin opener_plugin();

// Injected into every page: qualifying link clicks go to "plugin:opener|open_url" instead of
// being followed in the window.
std::string_view opener_page_script();

}  // namespace tavrenok::shell::plugins
