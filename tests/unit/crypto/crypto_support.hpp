#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/secure_memory.hpp"

namespace tavrenok::crypto::testing {

Bytes from_hex(std::string_view hex);
std::string bytes_to_string(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> as_bytes(std::string_view text);

}  // namespace tavrenok::crypto::testing
