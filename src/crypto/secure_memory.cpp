#include "crypto/secure_memory.hpp"

#include <openssl/crypto.h>

namespace tavrenok::crypto {

// Growing to the capacity first reaches bytes a shorter earlier value left behind, without
// writing past the container's own elements.
void wipe(std::string& secret) noexcept {
  secret.resize(secret.capacity());
  OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

void wipe(Bytes& secret) noexcept {
  secret.resize(secret.capacity());
  OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

void wipe(std::span<std::uint8_t> secret) noexcept { OPENSSL_cleanse(secret.data(), secret.size()); }

}  // namespace tavrenok::crypto
