#pragma once

// Passphrase key derivation: SHA-256 of an Argon2id (v1.3, 19456 KiB, 2 passes, 1 lane, 32-byte
// output) hash over the passphrase's UTF-8 bytes and the raw salt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"

namespace tavrenok::crypto {

// Fixed for every vault: nothing in an envelope names them.
inline constexpr std::uint32_t argon2_memory_kib = 19456;
inline constexpr std::uint32_t argon2_passes = 2;
inline constexpr std::uint32_t argon2_lanes = 1;
inline constexpr std::size_t argon2_output_size = 32;
inline constexpr std::size_t salt_size = 16;

struct DerivedKey {
  Key key;
  Bytes salt;  // the salt used: a copy of the given one, or 16 fresh random bytes
};

// Errors: KeyDerivationFailed with the derivation's own text (a failing random source included).
Result<DerivedKey, CryptoError> derive_key(std::string_view passphrase,
                                           std::optional<std::span<const std::uint8_t>> salt = std::nullopt);

}  // namespace tavrenok::crypto
