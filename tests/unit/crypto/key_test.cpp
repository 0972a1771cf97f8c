/*
 * Checks Key construction and lifetime. from_bytes and from_base64 accept exactly 32 bytes only,
 * and from_base64 also requires canonical Base64 text. generate gives distinct keys that differ
 * from a default Key, and the destructor zeroes the stored bytes.
 */
#include "crypto/key.hpp"

#include <gtest/gtest.h>

#include "crypto/base64.hpp"

namespace tavrenok::crypto {
namespace {

TEST(Key, FromBytesTakesExactly32Bytes) {
  Bytes bytes(32);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  auto key = Key::from_bytes(bytes);
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), key->bytes().begin()));
  EXPECT_FALSE(Key::from_bytes(Bytes(31)).has_value());
  EXPECT_FALSE(Key::from_bytes(Bytes(33)).has_value());
  EXPECT_FALSE(Key::from_bytes(Bytes{}).has_value());
}

TEST(Key, Base64RoundTripsAndRefusesOtherLengthsOrNonCanonicalText) {
  auto generated = Key::generate();
  ASSERT_TRUE(generated.ok());
  const std::string text = generated->to_base64();
  // 32 bytes take 4 * 11 = 44 characters, so cutting one character or adding a newline leaves text
  // that is refused.
  EXPECT_EQ(text.size(), 44u);
  EXPECT_EQ(Key::from_base64(text), *generated);

  EXPECT_FALSE(Key::from_base64(base64_encode(Bytes(31, 7))).has_value());
  EXPECT_FALSE(Key::from_base64(base64_encode(Bytes(33, 7))).has_value());
  EXPECT_FALSE(Key::from_base64(text + "\n").has_value());
  EXPECT_FALSE(Key::from_base64(text.substr(0, 43)).has_value());
  EXPECT_FALSE(Key::from_base64("").has_value());
}

TEST(Key, GeneratedKeysDiffer) {
  auto a = Key::generate();
  auto b = Key::generate();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(*a == *b);
  EXPECT_FALSE(*a == Key());
}

TEST(Key, DestructorWipesTheBytes) {
  // The raw buffer outlives the Key, so after the explicit destructor call its bytes can be
  // checked for zeros.
  alignas(Key) unsigned char storage[sizeof(Key)];
  Key* key = new (storage) Key(Key::generate().value());
  key->~Key();
  for (const unsigned char b : storage) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace tavrenok::crypto
