#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace tavrenok::base {

// How deeply arrays and objects nest in `value`: 0 for a scalar, 1 for [] or {}, 2 for [[]].
// Iterative, so any depth a parsed value can have is counted without exhausting the stack.
std::size_t nesting_depth(const nlohmann::json& value);

}  // namespace tavrenok::base
