/*
 * Each test uses the fixture's ScopedRandomSource built on flaky_source, then makes a chosen call
 * fail. A failed draw must surface as an error rather than as the 0xAA filler. The messages tell
 * the salt draw (call 1 of a passphrase seal) from the nonce draw (call 2), and opening must draw
 * nothing. calls and fail_on are shared globals, so each test resets them through fail_call before
 * the step it measures.
 */
#include "crypto/random_source.hpp"

#include <gtest/gtest.h>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/key_derivation.hpp"
#include "unit/crypto/crypto_support.hpp"

namespace tavrenok::crypto {
namespace {

// A source that writes garbage and then fails on the call numbered `fail_on` (from 1).
int calls = 0;
// 0 never matches, since calls is at least 1 after its increment, so fail_on 0 means no call
// fails.
int fail_on = 0;
int flaky_source(unsigned char* buf, int num) {
  std::fill_n(buf, num, 0xAA);
  return ++calls == fail_on ? 0 : 1;
}

class FailingRandomSource : public ::testing::Test {
 protected:
  void fail_call(int n) {
    calls = 0;
    fail_on = n;
  }
  ScopedRandomSource source_{flaky_source};
};

TEST_F(FailingRandomSource, RandomBytesLeavesNoUsableBytes) {
  fail_call(1);
  std::array<std::uint8_t, 16> out{};
  auto drawn = random_bytes(out);
  ASSERT_FALSE(drawn.ok());
  EXPECT_EQ(drawn.error(), "random source failed");
  // The source wrote 0xAA before failing, yet out stays all zero, so a failed draw leaves no bytes
  // behind.
  for (const auto b : out) EXPECT_EQ(b, 0);
}

TEST_F(FailingRandomSource, NoEnvelopeWithoutAFreshSaltOrNonce) {
  struct Case {
    const char* what;
    int failing_call;
    std::string message;
  };
  const Case cases[] = {
      {"salt", 1, "Key derivation failed: random source failed"},
      {"nonce", 2, "Encryption failed: random source failed"},
  };
  for (const Case& c : cases) {
    fail_call(c.failing_call);
    auto envelope = encrypt("{}", "pass");
    ASSERT_FALSE(envelope.ok()) << c.what;
    EXPECT_EQ(envelope.error().message(), c.message) << c.what;
  }

  fail_call(1);
  auto with_key = encrypt_with_key("{}", Key());
  ASSERT_FALSE(with_key.ok());
  EXPECT_EQ(with_key.error().message(), "Encryption failed: random source failed");
}

TEST_F(FailingRandomSource, NoKeyAndNoSaltFromAFailingSource) {
  fail_call(1);
  auto key = Key::generate();
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error(), CryptoError::encryption_failed("random source failed"));

  fail_call(1);
  auto derived = derive_key("pass");
  ASSERT_FALSE(derived.ok());
  EXPECT_EQ(derived.error(), CryptoError::key_derivation_failed("random source failed"));
}

TEST_F(FailingRandomSource, OpeningNeedsNoRandomness) {
  fail_call(0);  // never fails
  auto sealed = encrypt("{}", "pass");
  auto sealed_with_key = encrypt_with_key("{}", Key());
  ASSERT_TRUE(sealed.ok() && sealed_with_key.ok());

  fail_call(1);
  EXPECT_EQ(testing::outcome(decrypt(*sealed, "pass")), "{}");
  EXPECT_EQ(testing::outcome(decrypt_with_key(*sealed_with_key, Key())), "{}");
  // fail_call(1) reset calls after sealing, so a count still at 0 means neither open touched the
  // source.
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tavrenok::crypto
