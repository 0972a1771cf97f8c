/*
 * Supplies the page script that sends qualifying link clicks to the opener's open_url command
 * instead of following them: a main-button click without Meta or Alt, on a link that targets
 * "_blank" or is Ctrl- or Shift-clicked, whose address parses and uses http, https, mailto or tel.
 */
#include "shell/plugins/opener_plugin.hpp"

namespace tavrenok::shell::plugins {

std::string_view opener_page_script() {
  // composedPath lets links inside shadow roots count, and a failed invoke is swallowed, so such a
  // click is consumed either way.
  return R"js((() => {
  'use strict';
  const bridge = window.__TAVRENOK__;
  if (!bridge) return;
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  const isLink = (node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement;
  // Registered on the window so that the page's own handlers have run first and may have
  // taken the click.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(isLink);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let scheme;
    try {
      scheme = new URL(link.href).protocol;
    } catch {
      return;
    }
    if (!schemes.has(scheme)) return;
    event.preventDefault();
    bridge.invoke('plugin:opener|open_url', { url: link.href }).catch(() => {});
  });
})();
)js";
}

}  // namespace tavrenok::shell::plugins
