#pragma once

#include <string>
#include <string_view>

#include "shell/call.hpp"

namespace tavrenok::shell {

// The name of the web view's script-message handler that carries the page's calls.
inline constexpr std::string_view kBridgeHandlerName = "tavrenok";

// Injected into every page before its own scripts. The page's side of the bridge is
//
//   window.__TAVRENOK__.invoke(command, args = {}, options = {}) -> Promise
//
// `args` is an argument object (sent as JSON) or raw bytes (Uint8Array, any typed array
// view, or ArrayBuffer); `options.headers` is an object of header names to texts. The
// promise resolves with the reply value (a Uint8Array when the reply is bytes) and is
// rejected with the error value (a JSON string for every error of this program).
std::string_view bridge_script();

// The text a reply crosses to the page as, which the bridge script reads back as the message's
// rejection text: "tavrenok:ok:" or "tavrenok:error:", then "json:" and the JSON text or
// "bytes:" and the bytes in Base64. The engine's own failures to carry a message have no
// such prefix.
std::string reply_text(const Reply& reply);

}  // namespace tavrenok::shell
