/*
 * Exercises the two Base64 envelope formats. Passphrase envelopes decode to a 16-byte salt, a
 * 12-byte nonce, then ciphertext and a 16-byte tag. Vault-key envelopes leave out the salt and the
 * key derivation. Tests seal with encrypt or encrypt_with_key and open with decrypt or
 * decrypt_with_key, then check lengths, fresh randomness, the refusal of damaged, short or
 * non-canonical text with one shared error, and how many Argon2id derivations each path costs.
 * DerivationCount snapshots a process-wide counter, so it must be constructed right before the
 * calls it measures.
 */
#include "crypto/envelopes.hpp"

#include <gtest/gtest.h>

#include "crypto/base64.hpp"
#include "crypto/envelope_internals.hpp"
#include "crypto/key_derivation.hpp"
#include "unit/crypto/crypto_support.hpp"

namespace tavrenok::crypto {
namespace {

using testing::failed_to_open;
using testing::outcome;

// Every refused open in these tests is compared with this single error, whatever the cause.
const CryptoError decryption_failed = CryptoError::decryption_failed();

// Builds a deterministic key whose bytes count up from seed, wrapping past 255; seed 5 gives 5, 6,
// 7 and so on. Different seeds give different keys, which the wrong-key cases rely on.
Key test_key(std::uint8_t seed) {
  Key key;
  for (std::size_t i = 0; i < Key::size; ++i) key.mutable_bytes()[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

// Padded Base64 length: each started group of 3 bytes takes 4 characters, so 44 bytes give 4 * 15
// = 60 and 28 bytes give 40.
std::size_t base64_length(std::size_t decoded) { return 4 * ((decoded + 2) / 3); }

// Counts the Argon2id derivations run while it lives.
class DerivationCount {
 public:
  // The member initialiser reads the counter, so only derivations after construction are counted.
  std::uint64_t operator()() const { return detail::key_derivations_run() - start_; }

 private:
  std::uint64_t start_ = detail::key_derivations_run();
};

// Replaces the character at `at` by another character of the alphabet.
std::string change_char(std::string text, std::size_t at) {
  // Swapping between 'A' and 'B' always gives a different alphabet character. The decoded byte at
  // that spot changes while the text still decodes, so the damage reaches the tag check.
  text[at] = text[at] == 'A' ? 'B' : 'A';
  return text;
}

TEST(PassphraseEnvelope, SealingTwiceGivesTwoTextsThatBothOpen) {
  const std::string plaintext = R"({"api":{"key":"abc"}})";
  auto first = encrypt(plaintext, "hunter2");
  auto second = encrypt(plaintext, "hunter2");
  ASSERT_TRUE(first.ok() && second.ok());
  // Equal plaintext and passphrase still give different texts because the salt (bytes 0 to 15) and
  // the nonce (bytes 16 to 27) are drawn fresh for each seal; the next lines check each part.
  EXPECT_NE(*first, *second);

  const Bytes a = *base64_decode(*first);
  const Bytes b = *base64_decode(*second);
  EXPECT_NE(Bytes(a.begin(), a.begin() + 16), Bytes(b.begin(), b.begin() + 16)) << "salt reused";
  EXPECT_NE(Bytes(a.begin() + 16, a.begin() + 28), Bytes(b.begin() + 16, b.begin() + 28)) << "nonce reused";

  // Both differently salted texts open with the passphrase alone, so each carries its own salt.
  for (const std::string& envelope : {*first, *second}) {
    auto opened = decrypt(envelope, "hunter2");
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    EXPECT_EQ(*opened, plaintext);
  }
}

TEST(PassphraseEnvelope, LengthIsPlaintextPlus44Bytes) {
  // Sizes 0 to 3 give 44 to 47 decoded bytes, which is 60, 60, 64 and 64 characters; this covers
  // Base64 padding of 1, 0, 2 and 1 characters.
  for (const std::string plaintext : {"", "x", "xy", "xyz"}) {
    auto envelope = encrypt(plaintext, "pass");
    ASSERT_TRUE(envelope.ok());
    EXPECT_EQ(envelope->size(), base64_length(plaintext.size() + 44)) << plaintext;
    EXPECT_EQ(base64_decode(*envelope)->size(), plaintext.size() + 44);
  }
}

TEST(PassphraseEnvelope, EmptyPlaintextIs60CharactersAndOpens) {
  auto envelope = encrypt("", "pass");
  ASSERT_TRUE(envelope.ok());
  EXPECT_EQ(envelope->size(), 60u);
  auto opened = decrypt(*envelope, "pass");
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, "");
}

TEST(PassphraseEnvelope, EmptyPassphraseSealsAndOpens) {
  auto envelope = encrypt("{}", "");
  ASSERT_TRUE(envelope.ok());
  auto opened = decrypt(*envelope, "");
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  EXPECT_EQ(*opened, "{}");
  // A single space is a different passphrase from the empty one.
  EXPECT_EQ(outcome(decrypt(*envelope, " ")), failed_to_open);
}

// The passphrase is its bytes exactly: no trimming, case folding or normalisation.
TEST(PassphraseEnvelope, OnlyTheExactPassphraseOpens) {
  auto envelope = encrypt("{}", "Caf\xC3\xA9 secret");
  ASSERT_TRUE(envelope.ok());
  // Each listed string differs from the sealing passphrase only in its bytes: case, a leading or
  // trailing space, different bytes in the middle, a dropped last character, or nothing at all.
  // Each must fail with the same error and message.
  for (const std::string_view other : {"caf\xC3\xA9 secret", "Caf\xC3\xA9 secret ", " Caf\xC3\xA9 secret",
                                       "Cafe\xCC\x81 secret", "Caf\xC3\xA9 secre", ""}) {
    auto opened = decrypt(*envelope, other);
    ASSERT_FALSE(opened.ok()) << other;
    EXPECT_EQ(opened.error(), decryption_failed) << other;
    EXPECT_EQ(opened.error().message(),
              "Decryption failed \xE2\x80\x94 invalid passphrase or corrupted data");
  }
}

TEST(PassphraseEnvelope, DamagedTextDoesNotOpen) {
  // 8 bytes of plaintext make 52 decoded bytes, so the text ends in "==".
  auto sealed = encrypt(R"({"k":12})", "pass");
  ASSERT_TRUE(sealed.ok());
  const std::string& good = *sealed;
  ASSERT_TRUE(good.ends_with("==")) << good;
  // A canonical last data character before "==" has its low 4 bits zero (A, Q, g or w), so adding
  // 1 sets an unused bit while staying in the alphabet.
  const std::size_t tail = good.size() - 3;  // last character that carries data

  struct Case {
    const char* what;
    std::string text;
    std::uint64_t derivations;  // refused before the derivation when the Base64 is not canonical
  };
  // The 52 decoded bytes make 72 characters, and character i covers byte i*6/8. Index 0 is in the
  // salt, 25 in nonce byte 18, 40 in ciphertext byte 30 and size-5 = 67 in tag byte 50. Dropping
  // the last group leaves 51 valid bytes. Those five cases reach the derivation and fail at the
  // tag; the rest are refused while decoding.
  const Case cases[] = {
      {"salt character changed", change_char(good, 0), 1},
      {"nonce character changed", change_char(good, 25), 1},
      {"ciphertext character changed", change_char(good, 40), 1},
      {"tag character changed", change_char(good, good.size() - 5), 1},
      {"last group dropped", good.substr(0, good.size() - 4), 1},
      {"line break after it", good + "\n", 0},
      {"CRLF after it", good + "\r\n", 0},
      {"line break inside it", good.substr(0, 20) + "\n" + good.substr(20), 0},
      {"padding removed", good.substr(0, good.size() - 2), 0},
      {"one padding character removed", good.substr(0, good.size() - 1), 0},
      {"unused bits set", good.substr(0, tail) + static_cast<char>(good[tail] + 1) + "==", 0},
      {"URL-safe letter", good.substr(0, 10) + "-" + good.substr(11), 0},
      {"blank before it", " " + good, 0},
      {"empty text", "", 0},
  };
  for (const Case& c : cases) {
    // Created per case so each count covers only that one decrypt.
    const DerivationCount count;
    auto opened = decrypt(c.text, "pass");
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(opened.error(), decryption_failed) << c.what;
    EXPECT_EQ(count(), c.derivations) << c.what;
  }
  // The untouched text still opens, so the refusals above come from the damage and not from a bad
  // seal.
  ASSERT_TRUE(decrypt(good, "pass").ok());
}

TEST(PassphraseEnvelope, TooShortTextsFailAndOnlyBelow28BytesSkipTheDerivation) {
  // Decoded sizes 0 to 27 cannot hold the 16-byte salt and 12-byte nonce and are refused without
  // deriving. From 28 bytes on, the key is derived first, even when fewer than the 16 tag bytes
  // remain, and the failure comes afterwards.
  const std::pair<std::size_t, std::uint64_t> cases[] = {
      {0, 0},  {1, 0},  {16, 0}, {27, 0},  // cannot hold salt and nonce
      {28, 1}, {29, 1}, {43, 1},           // sealed part shorter than the tag
      {44, 1},                             // a tag that does not verify
  };
  for (const auto& [size, derivations] : cases) {
    // base64_encode output is canonical, so decoding succeeds and only the decoded length decides
    // the outcome.
    const std::string text = base64_encode(Bytes(size, 0x5a));
    const DerivationCount count;
    auto opened = decrypt(text, "pass");
    ASSERT_FALSE(opened.ok()) << size;
    EXPECT_EQ(opened.error(), decryption_failed) << size;
    EXPECT_EQ(count(), derivations) << size;
  }
}

// One derivation to seal and one to open; opening runs no second derivation to check the
// passphrase.
TEST(PassphraseEnvelope, EachSealAndOpenRunsOneDerivation) {
  const DerivationCount count;
  auto envelope = encrypt("{}", "pass");
  ASSERT_TRUE(envelope.ok());
  ASSERT_TRUE(decrypt(*envelope, "pass").ok());
  EXPECT_EQ(count(), 2u);
}

TEST(VaultKeyEnvelope, SealingTwiceGivesTwoTextsThatBothOpen) {
  const Key key = test_key(1);
  auto first = encrypt_with_key("{\"a\":1}", key);
  auto second = encrypt_with_key("{\"a\":1}", key);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(outcome(decrypt_with_key(*first, key)), "{\"a\":1}");
  EXPECT_EQ(outcome(decrypt_with_key(*second, key)), "{\"a\":1}");
}

TEST(VaultKeyEnvelope, LengthIsPlaintextPlus28BytesAndNeedsNoDerivation) {
  const Key key = test_key(2);
  const DerivationCount count;
  // Sizes 0 to 3 cover every padding case and 1000 a longer text. A count of zero across all of
  // them shows the key path never derives.
  for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 1000u}) {
    const std::string plaintext(n, 'q');
    auto envelope = encrypt_with_key(plaintext, key);
    ASSERT_TRUE(envelope.ok());
    EXPECT_EQ(envelope->size(), base64_length(n + 28)) << n;
    EXPECT_EQ(outcome(decrypt_with_key(*envelope, key)), plaintext);
  }
  EXPECT_EQ(count(), 0u);
}

TEST(VaultKeyEnvelope, EmptyPlaintextIs40CharactersAndOpens) {
  auto envelope = encrypt_with_key("", test_key(3));
  ASSERT_TRUE(envelope.ok());
  EXPECT_EQ(envelope->size(), 40u);
  EXPECT_EQ(outcome(decrypt_with_key(*envelope, test_key(3))), "");
}

TEST(VaultKeyEnvelope, OneMebibyteRoundTrips) {
  // Repeating a to z across 1 << 20 bytes means any shifted, dropped or repeated block would
  // change the result.
  std::string plaintext(1 << 20, '\0');
  for (std::size_t i = 0; i < plaintext.size(); ++i) plaintext[i] = static_cast<char>('a' + i % 26);
  auto envelope = encrypt_with_key(plaintext, test_key(4));
  ASSERT_TRUE(envelope.ok());
  EXPECT_EQ(outcome(decrypt_with_key(*envelope, test_key(4))), plaintext);
}

TEST(VaultKeyEnvelope, DamagedShortOrForeignTextDoesNotOpen) {
  const Key key = test_key(5);
  auto sealed = encrypt_with_key(R"({"k":1})", key);  // 35 bytes: ends in "="
  ASSERT_TRUE(sealed.ok());
  const std::string& good = *sealed;
  ASSERT_TRUE(good.ends_with("=") && !good.ends_with("==")) << good;

  struct Case {
    const char* what;
    std::string text;
    Key key;
  };
  // The 35 decoded bytes give 48 characters: nonce 0 to 11, ciphertext 12 to 18, tag 19 to 34.
  // Index 3 hits nonce byte 2, 20 hits ciphertext byte 15 and size-3 = 45 hits tag byte 33. Sizes
  // 0, 11, 12 and 27 are shorter than nonce plus tag. Size 28 is exactly nonce plus tag, with a
  // tag that does not verify.
  const Case cases[] = {
      {"another key", good, test_key(6)},
      {"nonce character changed", change_char(good, 3), key},
      {"ciphertext character changed", change_char(good, 20), key},
      {"tag character changed", change_char(good, good.size() - 3), key},
      {"padding removed", good.substr(0, good.size() - 1), key},
      {"line break after it", good + "\n", key},
      {"decodes to 0 bytes", "", key},
      {"decodes to 11 bytes", base64_encode(Bytes(11, 1)), key},
      {"decodes to 12 bytes", base64_encode(Bytes(12, 1)), key},
      {"decodes to 27 bytes", base64_encode(Bytes(27, 1)), key},
      {"decodes to 28 bytes", base64_encode(Bytes(28, 1)), key},
  };
  for (const Case& c : cases) {
    auto opened = decrypt_with_key(c.text, c.key);
    ASSERT_FALSE(opened.ok()) << c.what;
    EXPECT_EQ(opened.error(), decryption_failed) << c.what;
  }
  ASSERT_TRUE(decrypt_with_key(good, key).ok());
}

TEST(VaultKeyEnvelope, AuthenticBytesThatAreNotUtf8DoNotOpen) {
  const Key key = test_key(7);
  // Sealing through the detail entry point with a fixed nonce yields envelopes whose tag verifies
  // under key, so the refusal comes from checking the opened bytes.
  const std::array<std::uint8_t, nonce_size> nonce{};
  for (const std::string_view bytes : {"\xff", "{\"a\":\"\xc3\"}", "\xc0\x80", "\xed\xbf\xbf"}) {
    auto envelope = detail::encrypt_with_key_and_nonce(bytes, key, nonce);
    ASSERT_TRUE(envelope.ok());
    EXPECT_EQ(outcome(decrypt_with_key(*envelope, key)), failed_to_open);
  }
}

TEST(VaultKeyEnvelope, PlaintextMayHoldAnyValidUtf8IncludingNul) {
  const Key key = test_key(8);
  // The explicit length 12 keeps the NUL and the bytes after it; built from the literal alone, the
  // string would stop at the NUL.
  const std::string plaintext("a\0b \xF0\x9F\x94\x91 \xE4\xB8\x96", 12);
  auto envelope = encrypt_with_key(plaintext, key);
  ASSERT_TRUE(envelope.ok());
  EXPECT_EQ(outcome(decrypt_with_key(*envelope, key)), plaintext);
}

// Moving a string kept in its own small buffer copies the bytes and leaves them behind, out of
// reach of the caller's wipe; an opened text therefore always lives on the heap.
TEST(OpenedText, ShortPlaintextIsNotKeptInsideTheStringObject) {
  const Key key = test_key(9);
  auto opened = decrypt_with_key(encrypt_with_key("{}", key).value(), key);
  ASSERT_TRUE(opened.ok());
  const std::string text = std::move(opened).value();
  const auto* object = reinterpret_cast<const char*>(&text);
  // The data pointer must lie outside the bytes of the std::string object itself, that is, in a
  // separate allocation rather than the inline buffer.
  EXPECT_TRUE(text.data() < object || text.data() >= object + sizeof(std::string));
}

}  // namespace
}  // namespace tavrenok::crypto
