/*
 * Builds the three error kinds and renders each as its fixed message; only encryption and
 * key-derivation failures append their detail.
 */
#include "crypto/crypto_error.hpp"

namespace tavrenok::crypto {

CryptoError CryptoError::encryption_failed(std::string detail) {
  return CryptoError(Kind::EncryptionFailed, std::move(detail));
}

CryptoError CryptoError::decryption_failed() { return CryptoError(Kind::DecryptionFailed, {}); }

CryptoError CryptoError::key_derivation_failed(std::string detail) {
  return CryptoError(Kind::KeyDerivationFailed, std::move(detail));
}

std::string CryptoError::message() const {
  switch (kind_) {
    case Kind::EncryptionFailed:
      return "Encryption failed: " + detail_;
    case Kind::DecryptionFailed:
      return "Decryption failed \u2014 invalid passphrase or corrupted data";
    case Kind::KeyDerivationFailed:
      return "Key derivation failed: " + detail_;
  }
  // Reached only for a kind value outside the three enumerators.
  return {};
}

}  // namespace tavrenok::crypto
