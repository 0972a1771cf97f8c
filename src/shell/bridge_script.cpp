/*
 * Holds the page-side bridge script and the encoder of the replies it reads. The script posts each
 * call with a command, a JSON or Base64 body and headers as JSON text. reply_text sends the answer
 * back as the text of the message's rejection. The script's answerOf then reads the tavrenok:ok or
 * tavrenok:error prefix to resolve or reject the page's promise.
 */
#include "shell/bridge_script.hpp"

#include <glib.h>

#include <cstring>
#include <span>

#include "base/secret_wipe.hpp"

namespace tavrenok::shell {

std::string_view bridge_script() {
  // Bytes are converted in 0x8000-byte slices to bound the arguments passed to
  // String.fromCharCode.apply. A plain resolution of postMessage means no reply text came back, so
  // the promise is rejected.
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
  // Every answer arrives as the text of the message's rejection (see reply_text); any other
  // rejection is the engine's own failure to carry the call.
  const answerOf = (failure) => {
    const text = failure && typeof failure.message === 'string' ? failure.message : '';
    const found = /^tavrenok:(ok|error):(json|bytes):/.exec(text);
    return found && { ok: found[1] === 'ok', [found[2]]: text.slice(found[0].length) };
  };
  function invoke(command, args = {}, options = {}) {
    return new Promise((resolve, reject) => {
      const message = { command: String(command), ...toBody(args), headers: toHeaders(options && options.headers) };
      channel.postMessage(message).then(
        () => reject('Bridge failure: the call was answered without a reply'),
        (failure) => {
          const answer = answerOf(failure);
          if (!answer) return reject(String(failure && failure.message ? failure.message : failure));
          return answer.ok ? resolve(valueOf(answer)) : reject(valueOf(answer));
        });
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

std::string reply_text(const Reply& reply) {
  // Made in one allocation, so that no copy of a decrypted document is left behind unwiped.
  const char* outcome = reply.ok ? "tavrenok:ok:" : "tavrenok:error:";
  std::string text;
  if (const auto* json = std::get_if<std::string>(&reply.value)) {
    // The 5 is the length of "json:"; a success "[1]" reserves 12 + 5 + 3 = 20 characters for
    // "tavrenok:ok:json:[1]", so the appends never reallocate.
    text.reserve(std::strlen(outcome) + 5 + json->size());
    text.append(outcome).append("json:").append(*json);
    return text;
  }
  // Any reply that is not JSON text holds bytes.
  const auto& bytes = std::get<std::vector<std::uint8_t>>(reply.value);
  char* base64 = g_base64_encode(bytes.data(), bytes.size());
  const std::size_t length = std::strlen(base64);
  // The 6 is the length of "bytes:".
  text.reserve(std::strlen(outcome) + 6 + length);
  text.append(outcome).append("bytes:").append(base64, length);
  // GLib's buffer holds the encoded document, so it is wiped before being freed.
  base::wipe(std::span<char>(base64, length));
  g_free(base64);
  return text;
}

}  // namespace tavrenok::shell
