/*
 * Builds a new user record in memory: a version 4 UUID from the crypto random source, the given
 * name and role, the UTC clock and the passphrase fingerprint. Any crypto failure returns a
 * VaultError and no user.
 */
#include "vault/user_record.hpp"

#include <uuid/uuid.h>

#include <array>
#include <cstdint>

#include "crypto/crypto_error.hpp"
#include "crypto/fingerprint.hpp"
#include "crypto/random_source.hpp"
#include "models/timestamp.hpp"

namespace tavrenok::vault {

Result<models::User, VaultError> make_user(std::string username, models::Role role,
                                           std::string_view passphrase) {
  // A version 4 UUID from the same random source as the keys; a failing source makes no user.
  std::array<std::uint8_t, 16> bits{};
  if (auto filled = crypto::random_bytes(bits); !filled) {
    return Err{VaultError::crypto_failed(crypto::CryptoError::encryption_failed(filled.error()).message())};
  }
  // Sets the version nibble to 4 and byte 8's top bits to the RFC 4122 variant: e.g. 0xAB becomes
  // 0x4B, 0xFF becomes 0xBF.
  bits[6] = static_cast<std::uint8_t>((bits[6] & 0x0F) | 0x40);
  bits[8] = static_cast<std::uint8_t>((bits[8] & 0x3F) | 0x80);
  // 36 characters of UUID text plus the terminating NUL.
  std::array<char, 37> text{};
  uuid_unparse_lower(bits.data(), text.data());

  auto fingerprint = crypto::passphrase_fingerprint(passphrase);
  if (!fingerprint) {
    return Err{VaultError::crypto_failed(fingerprint.error().message())};
  }
  models::User user;
  user.id = text.data();
  user.username = std::move(username);
  user.role = role;
  user.created_at = models::now_utc();
  user.passphrase_fingerprint = std::move(*fingerprint);
  return user;
}

}  // namespace tavrenok::vault
