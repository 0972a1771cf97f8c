/*
 * Pins the passphrase fingerprint format: a fixed 27-character printable ASCII prefix ending in a
 * colon, and a deterministic 24-character Base64 value for any passphrase, including empty and
 * multibyte ones. The value must change with any change of case or whitespace.
 */
#include "crypto/fingerprint.hpp"

#include <gtest/gtest.h>

namespace tavrenok::crypto {
namespace {

TEST(Fingerprint, PrefixIs27AsciiCharactersEndingInAColon) {
  EXPECT_EQ(fingerprint_prefix.size(), 27u);
  EXPECT_EQ(fingerprint_prefix.back(), ':');
  for (const char c : fingerprint_prefix) EXPECT_TRUE(c > 0x20 && c < 0x7f) << static_cast<int>(c);
  // Stored fingerprints depend on this exact text.
  EXPECT_EQ(fingerprint_prefix, "tavrenok-passphrase-fp-v01:");
}

TEST(Fingerprint, Is24CharactersEndingInTwoPaddingCharacters) {
  const std::string_view passphrases[] = {"", " ", "pass", "p\xC3\xA4ss \xF0\x9F\x94\x91",
                                          "a long passphrase of many words"};
  for (const std::string_view passphrase : passphrases) {
    const std::string fp = passphrase_fingerprint(passphrase).value();
    EXPECT_EQ(fp.size(), 24u) << passphrase;
    // 24 characters ending in "==" is padded Base64 of 16 bytes: (16 + 2) / 3 * 4 = 24, and the
    // lone final byte needs two padding characters.
    EXPECT_TRUE(fp.ends_with("==")) << fp;
    EXPECT_EQ(passphrase_fingerprint(passphrase).value(), fp) << "not deterministic";
  }
}

TEST(Fingerprint, DiffersForEveryOtherPassphrase) {
  const std::string base = passphrase_fingerprint("Secret").value();
  for (const std::string_view other : {"secret", "SECRET", "Secret ", " Secret", "Secret\n", ""}) {
    EXPECT_NE(passphrase_fingerprint(other).value(), base) << other;
  }
}

}  // namespace
}  // namespace tavrenok::crypto
