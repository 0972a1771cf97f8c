#include "shell/bridge_script.hpp"

namespace tavrenok::shell {

std::string_view bridge_script() {
  return R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tavrenok;
  const toPayload = (args) => {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return JSON.stringify(args === undefined ? {} : args) ?? 'null';
  };
  const toHeaders = (headers) => {
    const out = {};
    if (headers) for (const [name, value] of Object.entries(headers)) out[name] = String(value);
    return JSON.stringify(out);
  };
  const valueOf = (answer) => ('bytes' in answer ? answer.bytes : JSON.parse(answer.json));
  function invoke(command, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const message = { command: String(command), payload: toPayload(args), headers: toHeaders(options.headers) };
      channel.postMessage(message).then(
        (answer) => (answer.ok ? resolve(valueOf(answer)) : reject(valueOf(answer))),
        (failure) => reject(String(failure && failure.message ? failure.message : failure)));
    });
  }
  Object.defineProperty(window, '__TAVRENOK__', {
    value: Object.freeze({ invoke }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
)js";
}

}  // namespace tavrenok::shell
