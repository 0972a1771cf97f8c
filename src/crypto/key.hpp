#pragma once

// A 32-byte symmetric key (a derived key or the vault key) that wipes itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"

namespace tavrenok::crypto {

class Key {
 public:
  static constexpr std::size_t size = 32;

  Key() noexcept;  // all zero
  explicit Key(std::span<const std::uint8_t, size> bytes) noexcept;
  Key(const Key& other) noexcept;
  Key& operator=(const Key& other) noexcept;
  ~Key();

  // nullopt unless exactly 32 bytes.
  static std::optional<Key> from_bytes(std::span<const std::uint8_t> bytes) noexcept;
  // nullopt unless canonical Base64 of exactly 32 bytes; the decoded copy is wiped.
  static std::optional<Key> from_base64(std::string_view text);
  // A fresh key from the random source; a failing source is EncryptionFailed, never a weak key.
  static Result<Key, CryptoError> generate();

  // The Base64 text of the key: a secret, wipe it when done.
  std::string to_base64() const;

  std::span<const std::uint8_t, size> bytes() const noexcept { return bytes_; }
  std::span<std::uint8_t, size> mutable_bytes() noexcept { return bytes_; }

  // Constant-time comparison.
  friend bool operator==(const Key& a, const Key& b) noexcept;

 private:
  std::array<std::uint8_t, size> bytes_;
};

}  // namespace tavrenok::crypto
