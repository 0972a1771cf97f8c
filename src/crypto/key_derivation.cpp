/*
 * Derives a key by running Argon2id with the fixed parameters over the passphrase and salt, then
 * taking SHA-256 of the 32-byte hash as the key. The salt is either the caller's, copied as given,
 * or 16 fresh random bytes. It is returned with the key so it can be stored. A process-wide
 * counter records each derivation attempt for tests.
 */
#include "crypto/key_derivation.hpp"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>

#include "crypto/envelope_internals.hpp"
#include "crypto/openssl_error.hpp"
#include "crypto/random_source.hpp"

// argon2id_hash_raw always hashes with the library's current version; envelopes need 1.3.
static_assert(ARGON2_VERSION_NUMBER == 0x13);

namespace tavrenok::crypto {

namespace {

std::atomic<std::uint64_t> derivations_run{0};

}  // namespace

Result<DerivedKey, CryptoError> derive_key(std::string_view passphrase,
                                           std::optional<std::span<const std::uint8_t>> salt) {
  DerivedKey derived;
  // The given salt is copied at whatever length it has; only a generated one is fixed at 16 bytes.
  if (salt) {
    derived.salt.assign(salt->begin(), salt->end());
  } else {
    derived.salt.resize(salt_size);
    if (auto drawn = random_bytes(derived.salt); !drawn) {
      return Err{CryptoError::key_derivation_failed(std::move(drawn).error())};
    }
  }

  std::array<std::uint8_t, argon2_output_size> hash{};
  // Counted before hashing, so failed runs count too.
  derivations_run.fetch_add(1, std::memory_order_relaxed);
  const int rc =
      argon2id_hash_raw(argon2_passes, argon2_memory_kib, argon2_lanes, passphrase.data(), passphrase.size(),
                        derived.salt.data(), derived.salt.size(), hash.data(), hash.size());
  if (rc != ARGON2_OK) {
    OPENSSL_cleanse(hash.data(), hash.size());
    return Err{CryptoError::key_derivation_failed(argon2_error_message(rc))};
  }

  const bool digested = EVP_Digest(hash.data(), hash.size(), derived.key.mutable_bytes().data(), nullptr,
                                   EVP_sha256(), nullptr) == 1;
  // The intermediate hash is cleansed before the result is checked, so both paths wipe it.
  OPENSSL_cleanse(hash.data(), hash.size());
  if (!digested) {
    return Err{CryptoError::key_derivation_failed(detail::take_openssl_error("SHA-256 failed"))};
  }
  return derived;
}

namespace detail {

std::uint64_t key_derivations_run() noexcept { return derivations_run.load(std::memory_order_relaxed); }

}  // namespace detail

}  // namespace tavrenok::crypto
