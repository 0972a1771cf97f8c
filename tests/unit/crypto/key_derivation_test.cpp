/*
 * Checks derive_key against direct calls to the Argon2 and OpenSSL libraries. The key must be
 * SHA-256 over a 32-byte Argon2id v1.3 hash with 2 passes, 19456 KiB and 1 lane. Further cases
 * cover a salt drawn fresh and reported when none is given, passphrase and salt each changing the
 * key, and Argon2's own error text reaching the caller.
 */
#include "crypto/key_derivation.hpp"

#include <argon2.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace tavrenok::crypto {
namespace {

const Bytes fixed_salt = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The derived key is SHA-256 of the raw Argon2id output, not the output itself.
TEST(DeriveKey, IsTheSha256OfTheArgon2idHash) {
  std::array<std::uint8_t, 32> raw{};
  // Time cost 2, memory 19456 KiB, 1 lane, the 4-byte passphrase, the salt and a 32-byte raw
  // output, with no encoded string requested.
  ASSERT_EQ(argon2_hash(2, 19456, 1, "pass", 4, fixed_salt.data(), fixed_salt.size(), raw.data(), raw.size(),
                        nullptr, 0, Argon2_id, ARGON2_VERSION_13),
            ARGON2_OK);
  Key expected;
  ASSERT_EQ(
      EVP_Digest(raw.data(), raw.size(), expected.mutable_bytes().data(), nullptr, EVP_sha256(), nullptr), 1);

  auto derived = derive_key("pass", fixed_salt);
  ASSERT_TRUE(derived.ok()) << derived.error().message();
  EXPECT_EQ(derived->key, expected);
  EXPECT_EQ(derived->salt, fixed_salt);
}

TEST(DeriveKey, WithoutASaltDrawsSixteenFreshBytes) {
  auto first = derive_key("pass");
  auto second = derive_key("pass");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->salt.size(), salt_size);
  EXPECT_NE(first->salt, second->salt);
  EXPECT_FALSE(first->key == second->key);
  // The salt it reports is the one it used.
  EXPECT_EQ(derive_key("pass", first->salt)->key, first->key);
}

TEST(DeriveKey, PassphraseAndSaltBothMatter) {
  const Key base = derive_key("pass", fixed_salt)->key;
  Bytes other_salt = fixed_salt;
  // Flipping the lowest bit of the last salt byte must already change the key.
  other_salt[15] ^= 1;
  EXPECT_FALSE(derive_key("Pass", fixed_salt)->key == base);
  EXPECT_FALSE(derive_key("pass ", fixed_salt)->key == base);
  EXPECT_FALSE(derive_key("pass", other_salt)->key == base);
}

TEST(DeriveKey, ReportsTheDerivationsOwnError) {
  // Three salt bytes are below Argon2's minimum, so the library's own message follows the prefix.
  auto derived = derive_key("pass", Bytes{1, 2, 3});
  ASSERT_FALSE(derived.ok());
  EXPECT_EQ(derived.error().kind(), CryptoError::Kind::KeyDerivationFailed);
  EXPECT_EQ(derived.error().message(), "Key derivation failed: Salt is too short");
}

}  // namespace
}  // namespace tavrenok::crypto
