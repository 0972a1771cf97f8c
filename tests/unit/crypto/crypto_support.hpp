#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/secure_memory.hpp"

namespace tavrenok::crypto::testing {

Bytes from_hex(std::string_view hex);
std::string bytes_to_string(std::span<const std::uint8_t> bytes);
std::span<const std::uint8_t> as_bytes(std::string_view text);

// The opened text, or "error: " and the message: a failed expectation then reads well and never
// touches the wrong side of the result.
std::string outcome(const Result<std::string, CryptoError>& result);

inline const std::string failed_to_open = "error: " + CryptoError::decryption_failed().message();

}  // namespace tavrenok::crypto::testing
