#pragma once

#include <string_view>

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

}  // namespace tavrenok::shell
