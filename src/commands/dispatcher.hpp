#pragma once

// The one entry point of the program's own commands: the window's bridge and
// the test driver both call dispatch() with a command name and its body.

#include <optional>
#include <string>
#include <string_view>

#include "base/call_body.hpp"

namespace tavrenok::commands {

struct AppState;  // src/commands/app_state.hpp; default-constructible, no session

using base::CallBody;

// json: compact JSON text of the success value, or of the error value (always a JSON string).
struct CallReply {
  bool ok;
  std::string json;
};

// std::nullopt when `name` is none of the sixteen; the shell then answers "Command {} not found".
std::optional<CallReply> dispatch(AppState& state, std::string_view name, const CallBody& body);

// Wipes every string inside the body (and the bytes of a raw payload): the page's argument
// objects carry passphrases. Call it once the call has been answered.
void wipe_call_body(CallBody& body);

// The text the bridge rejects an unknown command with, as a JSON string.
std::string command_not_found_json(std::string_view name);

}  // namespace tavrenok::commands
