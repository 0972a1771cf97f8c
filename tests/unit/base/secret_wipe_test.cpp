#include "base/secret_wipe.hpp"

#include <gtest/gtest.h>

namespace tavrenok::base {
namespace {

// Bytes that an earlier, longer value left beyond the current size are wiped as well.
TEST(Wipe, StringIsZeroedOverItsWholeCapacity) {
  for (const std::size_t length : {5u, 200u}) {  // inside and outside the small-string buffer
    std::string secret(length, 's');
    secret.resize(2);
    const char* buffer = secret.data();
    const std::size_t capacity = secret.capacity();
    wipe(secret);
    EXPECT_TRUE(secret.empty());
    ASSERT_EQ(secret.data(), buffer);
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << length << " at " << i;
  }
}

TEST(Wipe, BytesAreZeroedOverTheirWholeCapacity) {
  std::vector<std::uint8_t> secret(64, 0xab);
  secret.resize(3);
  const std::uint8_t* buffer = secret.data();
  wipe(secret);
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

TEST(Wipe, SpanIsZeroedExactly) {
  char bytes[] = "keep secret keep";
  wipe(std::span<char>(bytes + 5, 6));
  EXPECT_EQ(std::string(bytes, sizeof bytes - 1), std::string("keep ") + std::string(6, '\0') + " keep");
}

TEST(Wipe, WipeOnExitWipesWhenTheScopeEnds) {
  std::string secret = "a passphrase that is long enough to live on the heap";
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  { const WipeOnExit guard(secret); }
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

// A moved-from reply holds a vector without storage; the sanitize preset's UndefinedBehavior
// check fails this when the wipe hands explicit_bzero its null pointer.
TEST(Wipe, NoStorageIsNoCall) {
  std::vector<std::uint8_t> none;
  ASSERT_EQ(none.data(), nullptr);
  wipe(none);
  EXPECT_TRUE(none.empty());
  wipe(std::span<std::uint8_t>());
  wipe(std::span<char>());
}

}  // namespace
}  // namespace tavrenok::base
