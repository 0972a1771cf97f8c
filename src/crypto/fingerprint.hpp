#pragma once

// The passphrase fingerprint by which the acting user is found:
// Base64 of the first 16 bytes of SHA-256(fingerprint_prefix || passphrase).

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"

namespace tavrenok::crypto {

// Every stored fingerprint was made with this text: changing it locks every user out of every
// existing vault. Never change it.
inline constexpr std::string_view fingerprint_prefix = "tavrenok-passphrase-fp-v01:";
static_assert(fingerprint_prefix.size() == 27 && fingerprint_prefix.back() == ':');

// 24 characters ending in "==". Errors: KeyDerivationFailed when SHA-256 fails, as in derive_key.
Result<std::string, CryptoError> passphrase_fingerprint(std::string_view passphrase);

}  // namespace tavrenok::crypto
