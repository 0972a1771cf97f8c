#include "shell/bridge_script.hpp"

namespace tavrenok::shell {

std::string_view bridge_script() {
  return R"js((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.tavrenok;
  // Bytes cross the message channel as Base64 text, which survives its serialisation.
  const toBase64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const toBody = (args) => {
    if (args instanceof ArrayBuffer) return { bytes: toBase64(new Uint8Array(args)) };
    if (ArrayBuffer.isView(args)) return { bytes: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    return { json: JSON.stringify(args === undefined ? {} : args) ?? 'null' };
  };
  const toHeaders = (headers) => {
    const out = {};
    if (headers) for (const [name, value] of Object.entries(headers)) out[name] = String(value);
    return JSON.stringify(out);
  };
  // A reply object keeps its own text: JSON.parse rounds integers beyond 2^53, and the page
  // writes documents out with every number as the back end sent it.
  const replyText = Symbol.for('tavrenok.replyText');
  const valueOf = (answer) => {
    if ('bytes' in answer) return fromBase64(answer.bytes);
    const value = JSON.parse(answer.json);
    if (value !== null && typeof value === 'object') Object.defineProperty(value, replyText, { value: answer.json });
    return value;
  };
  function invoke(command, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const message = { command: String(command), ...toBody(args), headers: toHeaders(options && options.headers) };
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
