#pragma once

// The two sealed-text envelopes, AES-256-GCM with a 12-byte nonce, 16-byte tag, no associated data:
//   passphrase envelope: Base64(salt[16] || nonce[12] || ciphertext || tag[16])
//   vault-key envelope:  Base64(nonce[12] || ciphertext || tag[16])
// Every failure to open one is DecryptionFailed, whatever the cause.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"
#include "crypto/key.hpp"

namespace tavrenok::crypto {

inline constexpr std::size_t nonce_size = 12;
inline constexpr std::size_t tag_size = 16;

// Seals under a key derived from the passphrase with a fresh salt and nonce.
// Errors: KeyDerivationFailed, EncryptionFailed.
Result<std::string, CryptoError> encrypt(std::string_view plaintext, std::string_view passphrase);

// Opens a passphrase envelope; the result is valid UTF-8 (a secret: wipe it when done).
// Errors: DecryptionFailed, KeyDerivationFailed.
Result<std::string, CryptoError> decrypt(std::string_view envelope, std::string_view passphrase);

// Errors: EncryptionFailed.
Result<std::string, CryptoError> encrypt_with_key(std::string_view plaintext, const Key& vault_key);

// Errors: DecryptionFailed.
Result<std::string, CryptoError> decrypt_with_key(std::string_view envelope, const Key& vault_key);

}  // namespace tavrenok::crypto
