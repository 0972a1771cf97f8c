#pragma once

// Byte buffers.

#include <cstdint>
#include <vector>

namespace tavrenok::crypto {

using Bytes = std::vector<std::uint8_t>;

}  // namespace tavrenok::crypto
