/*
 * Checks that WipeOnExit, when its scope ends, empties the string and zeroes every byte of its
 * former buffer, whose address and capacity are taken beforehand.
 */
#include "crypto/secure_memory.hpp"

#include <gtest/gtest.h>

namespace tavrenok::crypto {
namespace {

TEST(Wipe, WipeOnExitWipesWhenTheScopeEnds) {
  std::string secret = "a passphrase that is long enough to live on the heap";
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  { const WipeOnExit guard(secret); }
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;
}

}  // namespace
}  // namespace tavrenok::crypto
