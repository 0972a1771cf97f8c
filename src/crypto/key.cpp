/*
 * Holds the key bytes in a fixed array that every destructor cleanses; copies copy the array, and
 * comparison reads all 32 bytes wherever they differ.
 */
#include "crypto/key.hpp"

#include <openssl/crypto.h>

#include <algorithm>

#include "base/secret_wipe.hpp"
#include "crypto/base64.hpp"
#include "crypto/random_source.hpp"

namespace tavrenok::crypto {

Key::Key() noexcept : bytes_{} {}

Key::Key(std::span<const std::uint8_t, size> bytes) noexcept {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

Key::Key(const Key& other) noexcept : bytes_(other.bytes_) {}

Key& Key::operator=(const Key& other) noexcept {
  bytes_ = other.bytes_;
  return *this;
}

Key::~Key() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

std::optional<Key> Key::from_bytes(std::span<const std::uint8_t> bytes) noexcept {
  // Any other length, empty included, gives nullopt.
  if (bytes.size() != size) return std::nullopt;
  return Key(bytes.first<size>());
}

std::optional<Key> Key::from_base64(std::string_view text) {
  std::optional<Bytes> decoded = base64_decode(text);
  if (!decoded) return std::nullopt;
  std::optional<Key> key = from_bytes(*decoded);
  // The decoded buffer is wiped whether or not it had the right length.
  base::wipe(*decoded);
  return key;
}

Result<Key, CryptoError> Key::generate() {
  Key key;
  // On failure random_bytes has zeroed the partly drawn key, and key's destructor cleanses it
  // again.
  if (auto filled = random_bytes(key.bytes_); !filled) {
    return Err{CryptoError::encryption_failed(std::move(filled).error())};
  }
  return key;
}

std::string Key::to_base64() const { return base64_encode(bytes_); }

bool operator==(const Key& a, const Key& b) noexcept {
  return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), Key::size) == 0;
}

}  // namespace tavrenok::crypto
