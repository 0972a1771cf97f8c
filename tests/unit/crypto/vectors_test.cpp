// Interoperability with an independent implementation of the same parameters.
// tests/data/crypto/vectors.json was written by tests/data/crypto/make_vectors.py with Debian's
// python3-argon2 (argon2.low_level.hash_secret_raw: Argon2id v1.3, 19456 KiB, 2 passes, 1 lane,
// 32-byte output over the raw salt; key = SHA-256 of that output), python3-cryptography (AESGCM)
// and hashlib (fingerprints); rerun it with /usr/bin/python3 to reproduce the file.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "crypto/crypto.hpp"
#include "crypto/envelope_internals.hpp"
#include "unit/crypto/crypto_support.hpp"

namespace tavrenok::crypto {
namespace {

using testing::bytes_to_string;
using testing::from_hex;

// Parses the JSON file once, on first use, and keeps it in a function-local static for all tests.
// The data directory comes from the build as a string literal joined to the relative path.
const nlohmann::json& vectors() {
  static const nlohmann::json parsed = [] {
    std::ifstream in(TAVRENOK_TEST_DATA_DIR "/crypto/vectors.json");
    return nlohmann::json::parse(in);
  }();
  return parsed;
}

template <std::size_t N>
std::array<std::uint8_t, N> fixed(const nlohmann::json& hex) {
  const Bytes bytes = from_hex(hex.get<std::string>());
  EXPECT_EQ(bytes.size(), N);
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
  return out;
}

// Hex in the file lets passphrases and plaintexts carry any bytes, including NUL or bytes that are
// not UTF-8.
std::string text(const nlohmann::json& hex) { return bytes_to_string(from_hex(hex.get<std::string>())); }

TEST(Vectors, FileHoldsEveryKindOfCase) {
  for (const char* group : {"passphrase_envelopes", "passphrase_envelopes_not_utf8", "vault_key_envelopes",
                            "vault_key_envelopes_not_utf8", "fingerprints"}) {
    // The ASSERT ends the test before a missing group is indexed. The emptiness check stops the
    // later loops from passing with nothing to check.
    ASSERT_TRUE(vectors().contains(group)) << group;
    EXPECT_FALSE(vectors()[group].empty()) << group;
  }
}

TEST(Vectors, DerivedKeysMatch) {
  for (const auto& v : vectors()["passphrase_envelopes"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    // Feeding the file's salt back must reproduce the other implementation's key and report that
    // same salt.
    const auto salt = fixed<salt_size>(v["salt_hex"]);
    auto derived = derive_key(text(v["passphrase_hex"]), salt);
    ASSERT_TRUE(derived.ok()) << derived.error().message();
    EXPECT_EQ(derived->key, Key(fixed<Key::size>(v["derived_key_hex"])));
    EXPECT_EQ(derived->salt, Bytes(salt.begin(), salt.end()));
  }
}

TEST(Vectors, PassphraseEnvelopesOpenAndOursAreIdentical) {
  for (const auto& v : vectors()["passphrase_envelopes"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const std::string passphrase = text(v["passphrase_hex"]);
    const std::string plaintext = text(v["plaintext_hex"]);
    const std::string theirs = v["envelope"];

    auto opened = decrypt(theirs, passphrase);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    EXPECT_EQ(*opened, plaintext);

    // With salt and nonce pinned, sealing here must give the very same Base64 text, which needs
    // the same byte layout, derivation and cipher output.
    auto ours = detail::encrypt_with_salt_and_nonce(plaintext, passphrase, fixed<salt_size>(v["salt_hex"]),
                                                    fixed<nonce_size>(v["nonce_hex"]));
    ASSERT_TRUE(ours.ok()) << ours.error().message();
    EXPECT_EQ(*ours, theirs);
  }
}

TEST(Vectors, VaultKeyEnvelopesOpenAndOursAreIdentical) {
  for (const auto& v : vectors()["vault_key_envelopes"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    const Key key(fixed<Key::size>(v["key_hex"]));
    const std::string plaintext = text(v["plaintext_hex"]);
    const std::string theirs = v["envelope"];

    auto opened = decrypt_with_key(theirs, key);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    EXPECT_EQ(*opened, plaintext);

    // Only the nonce is pinned here, since the key is given directly.
    auto ours = detail::encrypt_with_key_and_nonce(plaintext, key, fixed<nonce_size>(v["nonce_hex"]));
    ASSERT_TRUE(ours.ok()) << ours.error().message();
    EXPECT_EQ(*ours, theirs);
  }
}

// The tag verifies, yet the opened bytes are not text.
TEST(Vectors, AuthenticEnvelopesOfNonUtf8BytesDoNotOpen) {
  for (const auto& v : vectors()["passphrase_envelopes_not_utf8"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    // These envelopes must fail with the ordinary decryption error, not a separate kind of error.
    auto opened = decrypt(v["envelope"].get<std::string>(), text(v["passphrase_hex"]));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), CryptoError::decryption_failed());
  }
  for (const auto& v : vectors()["vault_key_envelopes_not_utf8"]) {
    SCOPED_TRACE(v["name"].get<std::string>());
    auto opened = decrypt_with_key(v["envelope"].get<std::string>(), Key(fixed<Key::size>(v["key_hex"])));
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), CryptoError::decryption_failed());
  }
}

TEST(Vectors, FingerprintsMatch) {
  // Each fingerprint must equal the file's value for the hex-decoded passphrase.
  for (const auto& v : vectors()["fingerprints"]) {
    EXPECT_EQ(passphrase_fingerprint(text(v["passphrase_hex"])).value(), v["fingerprint"].get<std::string>())
        << v["passphrase_hex"];
  }
}

}  // namespace
}  // namespace tavrenok::crypto
