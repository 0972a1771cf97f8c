#pragma once

// AES-256-GCM with a 12-byte nonce, a 16-byte tag and no associated data.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"

namespace tavrenok::crypto::detail {

// Appends the ciphertext and then the tag to `out`; on failure returns the cipher's error text.
Status<std::string> aes_gcm_seal(const Key& key, std::span<const std::uint8_t, nonce_size> nonce,
                                 std::string_view plaintext, Bytes& out);

// Opens ciphertext || tag into `plaintext`; false when it does not authenticate (or is shorter
// than the tag), and `plaintext` is then wiped.
bool aes_gcm_open(const Key& key, std::span<const std::uint8_t, nonce_size> nonce,
                  std::span<const std::uint8_t> sealed, std::string& plaintext);

}  // namespace tavrenok::crypto::detail
