#pragma once

// The one entry point of the program's own commands: the window's bridge and
// the test driver both call dispatch() with a command name and its body.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrenok::commands {

struct AppState;  // src/commands/app_state.hpp; default-constructible, no session

// The call's argument body: the page's argument object as JSON, or a raw byte payload.
using CallBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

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
