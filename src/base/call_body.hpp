#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

namespace tavrenok::base {

// The argument body of one call from the page: its argument object as JSON, or the raw bytes
// it sent instead.
using CallBody = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

}  // namespace tavrenok::base
