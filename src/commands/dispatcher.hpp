#pragma once

// The one entry point of the program's own commands: the window's bridge and
// the test driver both call dispatch() with a command name and its body.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/call_body.hpp"
#include "commands/argument_key.hpp"

namespace tavrenok::commands {

struct AppState;  // src/commands/app_state.hpp; default-constructible, no session
class Arguments;  // src/commands/arguments.hpp

using base::CallBody;

// json: compact JSON text of the success value, or of the error value (always a JSON string).
struct CallReply {
  bool ok;
  std::string json;
};

// One command the program serves: its name, the keys of its argument object in the order its
// handler takes their texts, and the handler.
struct Command {
  std::string_view name;
  std::span<const ArgumentKey> keys;
  CallReply (*run)(AppState&, const Arguments&);
};

// Every command, the one list of command names and argument keys.
std::span<const Command> command_table();

// std::nullopt when `name` is none of the table's; the shell then answers "Command {} not found".
std::optional<CallReply> dispatch(AppState& state, std::string_view name, const CallBody& body);

// Wipes every string inside the body (and the bytes of a raw payload): the page's argument
// objects carry passphrases. Call it once the call has been answered.
void wipe_call_body(CallBody& body);

// The text the bridge rejects an unknown command with, as a JSON string.
std::string command_not_found_json(std::string_view name);

}  // namespace tavrenok::commands
