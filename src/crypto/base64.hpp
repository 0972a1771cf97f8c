#pragma once

// RFC 4648 Base64, standard alphabet, always padded. Decoding accepts only the canonical text:
// correct padding, zero unused bits, no character outside the alphabet (no blanks or line breaks).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crypto/secure_memory.hpp"

namespace tavrenok::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// nullopt for any text that is not canonical Base64; the empty text decodes to no bytes.
std::optional<Bytes> base64_decode(std::string_view text);

}  // namespace tavrenok::crypto
