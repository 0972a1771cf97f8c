/*
 * Builds and opens the two Base64 envelopes on top of aes_gcm and derive_key. Sealing lays out the
 * optional salt, a nonce, then ciphertext and tag in one buffer and encodes it. Opening decodes,
 * splits off salt and nonce, and hands the rest to aes_gcm_open. Bad Base64, short input, a wrong
 * key and non-UTF-8 plaintext all become the same DecryptionFailed.
 */
#include "crypto/envelopes.hpp"

#include <array>

#include "base/secret_wipe.hpp"
#include "base/utf8.hpp"
#include "crypto/aes_gcm.hpp"
#include "crypto/base64.hpp"
#include "crypto/envelope_internals.hpp"
#include "crypto/key_derivation.hpp"
#include "crypto/random_source.hpp"

namespace tavrenok::crypto {

namespace {

using Nonce = std::array<std::uint8_t, nonce_size>;

// The passphrase envelope carries the salt in front; the vault-key envelope carries nothing.
Result<std::string, CryptoError> seal(std::span<const std::uint8_t> front, const Key& key,
                                      std::span<const std::uint8_t, nonce_size> nonce,
                                      std::string_view plaintext) {
  // For a 5-byte plaintext under a passphrase: 16 + 12 + 5 + 16 = 49 bytes, which encode as 68
  // characters.
  Bytes envelope;
  envelope.reserve(front.size() + nonce_size + plaintext.size() + tag_size);
  envelope.insert(envelope.end(), front.begin(), front.end());
  envelope.insert(envelope.end(), nonce.begin(), nonce.end());
  // aes_gcm_seal appends ciphertext and tag after the nonce already written; its error text
  // becomes the EncryptionFailed detail.
  if (auto sealed = detail::aes_gcm_seal(key, nonce, plaintext, envelope); !sealed) {
    return Err{CryptoError::encryption_failed(std::move(sealed).error())};
  }
  return base64_encode(envelope);
}

Result<Nonce, CryptoError> fresh_nonce() {
  Nonce nonce{};
  // A failing source zeroes the nonce and is reported instead of being sealed with.
  if (auto drawn = random_bytes(nonce); !drawn) {
    return Err{CryptoError::encryption_failed(std::move(drawn).error())};
  }
  return nonce;
}

// `rest` is nonce || ciphertext || tag.
Result<std::string, CryptoError> open(const Key& key, std::span<const std::uint8_t> rest) {
  // The 12-byte nonce comes from the front; if what follows is shorter than the tag, aes_gcm_open
  // refuses it.
  if (rest.size() < nonce_size) return Err{CryptoError::decryption_failed()};
  std::string plaintext;
  if (!detail::aes_gcm_open(key, rest.first<nonce_size>(), rest.subspan(nonce_size), plaintext)) {
    return Err{CryptoError::decryption_failed()};
  }
  // Checked only after authentication; a non-UTF-8 plaintext is wiped and reported like any other
  // failed open.
  if (!base::is_valid_utf8(plaintext)) {
    base::wipe(plaintext);
    return Err{CryptoError::decryption_failed()};
  }
  return plaintext;
}

}  // namespace

Result<std::string, CryptoError> encrypt(std::string_view plaintext, std::string_view passphrase) {
  auto derived = derive_key(passphrase);
  if (!derived) return pass_up(derived);
  auto nonce = fresh_nonce();
  if (!nonce) return pass_up(nonce);
  // The salt drawn by derive_key is carried in front so that decrypt can derive the same key.
  return seal(derived->salt, derived->key, *nonce, plaintext);
}

Result<std::string, CryptoError> decrypt(std::string_view envelope, std::string_view passphrase) {
  const std::optional<Bytes> bytes = base64_decode(envelope);
  // Too short to hold salt and nonce: refused before paying for a derivation.
  if (!bytes || bytes->size() < salt_size + nonce_size) return Err{CryptoError::decryption_failed()};
  const std::span<const std::uint8_t> all(*bytes);
  // Re-derives with the stored salt; a wrong passphrase shows up only later, as a failed tag
  // check.
  auto derived = derive_key(passphrase, all.first(salt_size));
  if (!derived) return pass_up(derived);
  return open(derived->key, all.subspan(salt_size));
}

Result<std::string, CryptoError> encrypt_with_key(std::string_view plaintext, const Key& vault_key) {
  auto nonce = fresh_nonce();
  if (!nonce) return pass_up(nonce);
  return seal({}, vault_key, *nonce, plaintext);
}

Result<std::string, CryptoError> decrypt_with_key(std::string_view envelope, const Key& vault_key) {
  const std::optional<Bytes> bytes = base64_decode(envelope);
  // No length check here: open and aes_gcm_open refuse input too short for nonce and tag.
  if (!bytes) return Err{CryptoError::decryption_failed()};
  return open(vault_key, *bytes);
}

namespace detail {

Result<std::string, CryptoError> encrypt_with_salt_and_nonce(
    std::string_view plaintext, std::string_view passphrase, std::span<const std::uint8_t, salt_size> salt,
    std::span<const std::uint8_t, nonce_size> nonce) {
  auto derived = derive_key(passphrase, salt);
  if (!derived) return pass_up(derived);
  return seal(derived->salt, derived->key, nonce, plaintext);
}

Result<std::string, CryptoError> encrypt_with_key_and_nonce(std::string_view plaintext, const Key& vault_key,
                                                            std::span<const std::uint8_t, nonce_size> nonce) {
  return seal({}, vault_key, nonce, plaintext);
}

}  // namespace detail

}  // namespace tavrenok::crypto
