/*
 * Supplies the page half of window dragging. A main-button mousedown that no handler has
 * prevented, inside a [data-window-drag] region and not on a control within that region, is taken
 * from the page. It is posted as "move", or as "toggle-maximize" on a second press, when
 * event.detail is 2 or more.
 */
#include "shell/plugins/window_drag.hpp"

namespace tavrenok::shell::plugins {

std::string_view window_drag_page_script() {
  return R"js((() => {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers.tavrenokWindowDrag;
  if (!channel) return;
  // A control inside a header keeps its own press: buttons, fields and links are not handles.
  const controls = 'button, a[href], input, select, textarea, label, summary, [contenteditable=""], ' +
    '[contenteditable="true"], [role="button"], [role="link"], [role="textbox"]';
  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.defaultPrevented || !(event.target instanceof Element)) return;
    const region = event.target.closest('[data-window-drag]');
    if (!region) return;
    const control = event.target.closest(controls);
    if (control && region.contains(control)) return;
    event.preventDefault();
    channel.postMessage(event.detail >= 2 ? 'toggle-maximize' : 'move').catch(() => {});
  });
})();
)js";
}

}  // namespace tavrenok::shell::plugins
