#pragma once

// Entry points below the public envelope functions. For test vectors and tests only: an envelope
// sealed with a chosen salt or nonce is not fresh, so vault code never calls these.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/key_derivation.hpp"

namespace tavrenok::crypto::detail {

Result<std::string, CryptoError> encrypt_with_salt_and_nonce(std::string_view plaintext,
                                                             std::string_view passphrase,
                                                             std::span<const std::uint8_t, salt_size> salt,
                                                             std::span<const std::uint8_t, nonce_size> nonce);

Result<std::string, CryptoError> encrypt_with_key_and_nonce(std::string_view plaintext, const Key& vault_key,
                                                            std::span<const std::uint8_t, nonce_size> nonce);

// How many Argon2id derivations this process has run (lets tests see that one was skipped).
std::uint64_t key_derivations_run() noexcept;

}  // namespace tavrenok::crypto::detail
