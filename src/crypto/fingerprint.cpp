/*
 * Hashes the fixed prefix followed by the passphrase with SHA-256 and keeps the first 16 bytes,
 * Base64-encoded. The full digest is cleansed on both success and failure.
 */
#include "crypto/fingerprint.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <new>

#include "crypto/base64.hpp"
#include "crypto/openssl_error.hpp"

namespace tavrenok::crypto {

namespace {

constexpr std::size_t fingerprint_bytes = 16;

}  // namespace

Result<std::string, CryptoError> passphrase_fingerprint(std::string_view passphrase) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // An unallocated context is thrown as bad_alloc rather than reported as a derivation error.
  if (!ctx) throw std::bad_alloc();
  std::array<std::uint8_t, 32> digest{};
  // Two updates rather than one joined buffer, so no copy of the passphrase is made.
  if (EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), fingerprint_prefix.data(), fingerprint_prefix.size()) != 1 ||
      EVP_DigestUpdate(ctx.get(), passphrase.data(), passphrase.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), nullptr) != 1) {
    OPENSSL_cleanse(digest.data(), digest.size());
    return Err{CryptoError::key_derivation_failed(detail::take_openssl_error("SHA-256 failed"))};
  }
  // 16 bytes leave one byte over a whole group of three, so the text is 24 characters with two
  // padding signs.
  std::string fingerprint = base64_encode(std::span(digest).first<fingerprint_bytes>());
  OPENSSL_cleanse(digest.data(), digest.size());
  return fingerprint;
}

}  // namespace tavrenok::crypto
