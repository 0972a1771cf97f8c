/*
 * Supplies the script injected into pages, which sends window.alert and window.confirm through the
 * page's bridge to the dialog plug-in.
 */
#include "shell/plugins/dialog_plugin.hpp"

namespace tavrenok::shell::plugins {

std::string_view dialog_page_script() {
  // Without the bridge nothing is replaced; alert drops a failed call, so the page never sees its
  // rejection.
  return R"js((() => {
  'use strict';
  const bridge = window.__TAVRENOK__;
  if (!bridge) return;
  // The message's text form, as the page's own dialogs would show it.
  const textOf = (args) => (args.length === 0 ? '' : String(args[0]));
  window.alert = function alert(...args) {
    bridge.invoke('plugin:dialog|message', { message: textOf(args) }).catch(() => {});
  };
  window.confirm = async function confirm(...args) {
    return bridge.invoke('plugin:dialog|confirm', { message: textOf(args) });
  };
})();
)js";
}

}  // namespace tavrenok::shell::plugins
