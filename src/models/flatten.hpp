#pragma once

// Flattening of a configuration document into key paths ("a:b:c") and leaf values.

#include <nlohmann/json.hpp>
#include <string_view>

namespace tavrenok::models {

// The flattened map of `value` as a JSON object from key path to leaf value. Objects are
// walked in ascending byte order of their keys, every other value (arrays whole) is one
// leaf, and a later equal path replaces an earlier one. `prefix` is the key path of
// `value`, empty for a document's root; a root that is not an object gives an empty map.
nlohmann::json flatten_json(const nlohmann::json& value, std::string_view prefix = {});

}  // namespace tavrenok::models
