#pragma once

// Editing one property of a configuration document in place, by key path, so that
// everything else of the document stays exactly as stored.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavrenok::commands {

// Sets `value` at `key_path`. A key path of the document's flattened map has its leaf
// replaced where it lies; any other key path is split at every ":" and the missing levels
// are created as objects. Fails, leaving `document` as it was, when the document is not an
// object or the path runs through a value that is not an object; the error is the text
// that follows "Invalid JSON: ".
Status<std::string> set_property(nlohmann::json& document, std::string_view key_path, nlohmann::json value);

// Removes every member whose key path equals `key_path`, with everything below it.
// False when there is none.
bool remove_property(nlohmann::json& document, std::string_view key_path);

}  // namespace tavrenok::commands
