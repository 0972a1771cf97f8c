#pragma once

// The one error type of the crypto layer: three kinds, each with a fixed message template.

#include <string>
#include <utility>

namespace tavrenok::crypto {

class CryptoError {
 public:
  enum class Kind { EncryptionFailed, DecryptionFailed, KeyDerivationFailed };

  static CryptoError encryption_failed(std::string detail);
  // Carries no detail: a wrong passphrase and damaged data must look the same.
  static CryptoError decryption_failed();
  static CryptoError key_derivation_failed(std::string detail);

  Kind kind() const noexcept { return kind_; }
  // The cipher's or the derivation's own error text; empty for DecryptionFailed.
  const std::string& detail() const noexcept { return detail_; }
  // "Encryption failed: {}", "Decryption failed — invalid passphrase or corrupted data",
  // "Key derivation failed: {}".
  std::string message() const;

  friend bool operator==(const CryptoError&, const CryptoError&) = default;

 private:
  CryptoError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
};

}  // namespace tavrenok::crypto
