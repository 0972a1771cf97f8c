#include "base/secret_wipe.hpp"

#include <string.h>

namespace tavrenok::base {

// Growing to the capacity first reaches bytes a shorter earlier value left behind, without
// writing past the container's own elements.
void wipe(std::string& secret) noexcept {
  secret.resize(secret.capacity());
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

// An empty vector or span may have no storage at all, and explicit_bzero takes no null pointer,
// not even for no bytes.
void wipe(std::vector<std::uint8_t>& secret) noexcept {
  secret.resize(secret.capacity());
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

void wipe(std::span<char> secret) noexcept {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
}

void wipe(std::span<std::uint8_t> secret) noexcept {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
}

}  // namespace tavrenok::base
