// Reads {"cmd": NAME, "args": VALUE} or {"cmd": NAME, "bytes": BASE64} lines and
// answers each with exactly one {"ok": REPLY} or {"err": ERROR} line, holding one
// AppState for the whole run, exactly as the window would. Lines go in and out through
// buffers the driver wipes, never through the standard streams' own.

#include <unistd.h>

#include <iostream>
#include <string>

#include "base/core_dumps.hpp"
#include "base/secret_wipe.hpp"
#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "crypto/base64.hpp"
#include "dispatch_driver/wiped_lines.hpp"
#include "models/json_io.hpp"

namespace {

using tavrenok::commands::CallBody;

std::string error_line(const std::string& message) {
  return "{\"err\":" + tavrenok::models::json_string(message) + "}";
}

// Turns one request line into its body, or the text of why it is not a request.
std::string answer(tavrenok::commands::AppState& state, const std::string& line) {
  auto request = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (request.is_discarded() || !request.is_object()) {
    return error_line("request is not a JSON object");
  }
  const auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    return error_line("request has no string \"cmd\"");
  }
  const auto args = request.find("args");
  const auto bytes = request.find("bytes");
  if ((args == request.end()) == (bytes == request.end())) {
    return error_line("request needs exactly one of \"args\" and \"bytes\"");
  }
  CallBody body;
  if (args != request.end()) {
    body = std::move(*args);  // moved, not copied: copying a deeply nested value recurses
  } else {
    if (!bytes->is_string()) return error_line("\"bytes\" is not a Base64 string");
    auto& encoded = bytes->get_ref<std::string&>();
    auto decoded = tavrenok::crypto::base64_decode(encoded);
    tavrenok::base::wipe(encoded);
    if (!decoded) return error_line("\"bytes\" is not canonical Base64");
    body = std::vector<std::uint8_t>(decoded->begin(), decoded->end());
    tavrenok::base::wipe(*decoded);
  }
  const auto& name = cmd->get_ref<const std::string&>();
  auto reply = tavrenok::commands::dispatch(state, name, body);
  tavrenok::commands::wipe_call_body(body);
  if (!reply) return "{\"err\":" + tavrenok::commands::command_not_found_json(name) + "}";
  std::string out = std::string(reply->ok ? "{\"ok\":" : "{\"err\":") + reply->json + "}";
  // The reply may carry a decrypted document.
  tavrenok::base::wipe(reply->json);
  return out;
}

}  // namespace

int main() {
  if (!tavrenok::base::disable_core_dumps()) {
    std::cerr << "warning: core dumps could not be turned off" << std::endl;
  }
  tavrenok::commands::AppState state;
  tavrenok::dispatch_driver::WipedLineReader input(STDIN_FILENO);
  std::string line;
  while (input.next(line)) {
    std::string out;
    try {
      out = answer(state, line);
    } catch (const std::exception& e) {
      // A bug, not an answer: say so on this line and keep serving.
      out = error_line(std::string("internal error: ") + e.what());
    }
    tavrenok::base::wipe(line);
    if (!tavrenok::dispatch_driver::write_wiped_line(STDOUT_FILENO, out)) return 1;
  }
  return 0;
}
