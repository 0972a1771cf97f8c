/*
 * Tests the CryptoError factories: each puts its detail after a fixed prefix, and kind() tells
 * which factory made the error. decryption_failed carries a fixed message and no detail.
 */
#include "crypto/crypto_error.hpp"

#include <gtest/gtest.h>

namespace tavrenok::crypto {
namespace {

TEST(CryptoError, MessagesFollowTheirTemplates) {
  EXPECT_EQ(CryptoError::encryption_failed("cipher operation failed").message(),
            "Encryption failed: cipher operation failed");
  EXPECT_EQ(CryptoError::key_derivation_failed("Salt is too short").message(),
            "Key derivation failed: Salt is too short");
  EXPECT_EQ(CryptoError::key_derivation_failed("Salt is too short").kind(),
            CryptoError::Kind::KeyDerivationFailed);
}

TEST(CryptoError, DecryptionFailedHasAnEmDashAndFiftySixCharacters) {
  const std::string message = CryptoError::decryption_failed().message();
  // The em dash is written as its three UTF-8 bytes, so the expected text does not depend on the
  // source encoding.
  EXPECT_EQ(message, "Decryption failed \xE2\x80\x94 invalid passphrase or corrupted data");
  // 56 characters; the em dash takes three bytes in UTF-8.
  EXPECT_EQ(message.size(), 58u);
  EXPECT_TRUE(CryptoError::decryption_failed().detail().empty());
}

}  // namespace
}  // namespace tavrenok::crypto
