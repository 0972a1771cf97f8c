/*
 * Hashes a list of text parts with SHA-256, each part followed by a zero byte, and returns the
 * first half of the digest as lower-case hex.
 */
#include "crypto/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <new>

#include "crypto/openssl_error.hpp"

namespace tavrenok::crypto {

Result<std::string, CryptoError> short_digest_hex(std::initializer_list<std::string_view> parts) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // An unallocated context is thrown as bad_alloc; any other hashing failure becomes
  // KeyDerivationFailed.
  if (!ctx) throw std::bad_alloc();
  std::array<unsigned char, 32> digest{};
  bool ok = EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
  constexpr char separator = '\0';
  for (std::string_view part : parts) {
    ok = ok && EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1 &&
         EVP_DigestUpdate(ctx.get(), &separator, 1) == 1;
  }
  if (!ok || EVP_DigestFinal_ex(ctx.get(), digest.data(), nullptr) != 1) {
    return Err{CryptoError::key_derivation_failed(detail::take_openssl_error("SHA-256 failed"))};
  }
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  // Each of the 16 bytes becomes two digits, high nibble first: 0xa7 gives "a7".
  for (std::size_t i = 0; i < 16; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace tavrenok::crypto
