/*
 * Helpers shared by the crypto tests: they convert between hex, bytes and strings, and turn a
 * result into one comparable string.
 */
#include "unit/crypto/crypto_support.hpp"

#include <stdexcept>

namespace tavrenok::crypto::testing {

// Reads two hex digits per byte, so "0aff" gives {0x0a, 0xff}. An odd length throws
// std::invalid_argument.
Bytes from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

std::string bytes_to_string(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The span views the text's own characters, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string outcome(const Result<std::string, CryptoError>& result) {
  // Only the side the result actually holds is read.
  return result.ok() ? result.value() : "error: " + result.error().message();
}

}  // namespace tavrenok::crypto::testing
