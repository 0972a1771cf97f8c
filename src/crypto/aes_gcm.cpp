/*
 * Seals and opens AES-256-GCM texts through OpenSSL's EVP interface, with no associated data. Each
 * entry point makes a fresh context and runs set_up for direction, nonce length, key and nonce. It
 * then feeds the text through update in int-sized pieces. Sealing fetches the tag and appends it
 * after the ciphertext. Opening installs the tag cut from the input's end before the final call
 * checks it. Sealing reports OpenSSL's error text; opening reports only success or failure.
 */
#include "crypto/aes_gcm.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "base/secret_wipe.hpp"
#include "crypto/openssl_error.hpp"

namespace tavrenok::crypto::detail {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// EVP lengths are ints; larger texts go through in pieces.
constexpr std::size_t update_chunk = std::size_t{1} << 30;

CipherContext new_context() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// Key, nonce length and nonce; the cipher defaults to a 12-byte nonce, set anyway to be explicit.
bool set_up(EVP_CIPHER_CTX* ctx, bool encrypting, const Key& key,
            std::span<const std::uint8_t, nonce_size> nonce) {
  // The first init call picks only the cipher and direction; the nonce length must be set before
  // the second call supplies key and nonce.
  const int enc = encrypting ? 1 : 0;
  return EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) == 1 &&
         EVP_CipherInit_ex(ctx, nullptr, nullptr, key.bytes().data(), nonce.data(), enc) == 1;
}

bool update(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  // Empty input runs no piece and succeeds. A 2.5 GiB text goes in as 1 GiB, 1 GiB and 0.5 GiB,
  // and each piece must come out exactly as long as it went in.
  for (std::size_t at = 0; at < size; at += update_chunk) {
    const int n = static_cast<int>(std::min(update_chunk, size - at));
    int written = 0;
    if (EVP_CipherUpdate(ctx, out + at, &written, in + at, n) != 1 || written != n) return false;
  }
  return true;
}

}  // namespace

Status<std::string> aes_gcm_seal(const Key& key, std::span<const std::uint8_t, nonce_size> nonce,
                                 std::string_view plaintext, Bytes& out) {
  // Drops stale queued errors so that a failure below reports its own reason.
  ERR_clear_error();
  CipherContext ctx = new_context();
  if (!ctx || !set_up(ctx.get(), true, key, nonce)) {
    return Err{take_openssl_error("cipher setup failed")};
  }
  const std::size_t start = out.size();
  // Room for the ciphertext, as long as the plaintext, plus the tag; whatever the caller already
  // put in out stays in front.
  out.resize(start + plaintext.size() + tag_size);
  std::uint8_t* sealed = out.data() + start;
  int final_size = 0;
  if (!update(ctx.get(), reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size(), sealed) ||
      EVP_EncryptFinal_ex(ctx.get(), sealed + plaintext.size(), &final_size) != 1 || final_size != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size),
                          sealed + plaintext.size()) != 1) {
    // On failure out shrinks back to the length the caller passed in.
    out.resize(start);
    return Err{take_openssl_error("sealing failed")};
  }
  return Unit{};
}

bool aes_gcm_open(const Key& key, std::span<const std::uint8_t, nonce_size> nonce,
                  std::span<const std::uint8_t> sealed, std::string& plaintext) {
  // Empties the caller's string first, so a false return never leaves its earlier contents.
  base::wipe(plaintext);
  if (sealed.size() < tag_size) return false;
  const std::size_t size = sealed.size() - tag_size;
  // The tag control takes a non-const pointer but only reads it.
  std::array<std::uint8_t, tag_size> tag{};
  std::copy(sealed.end() - tag_size, sealed.end(), tag.begin());

  CipherContext ctx = new_context();
  // On the heap even when short: moving a short string copies its bytes and leaves them behind.
  plaintext.reserve(std::max<std::size_t>(size, 32));
  plaintext.resize(size);
  auto* out = reinterpret_cast<std::uint8_t*>(plaintext.data());
  int final_size = 0;
  // The tag goes in after the ciphertext and before the final call, which is what checks it. The
  // plaintext is already written by then, so it is wiped below when the check fails.
  const bool opened =
      ctx && set_up(ctx.get(), false, key, nonce) && update(ctx.get(), sealed.data(), size, out) &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), out + size, &final_size) == 1 && final_size == 0;
  // Empties OpenSSL's error queue, since this function reports no reason and later callers must
  // not pick one up.
  ERR_clear_error();
  if (!opened) base::wipe(plaintext);
  return opened;
}

}  // namespace tavrenok::crypto::detail
