/*
 * Tests base64_encode, for bytes or text alike, and base64_decode, which returns the bytes or
 * nothing. The decoder accepts only canonical standard-alphabet text: padded to a multiple of
 * four, with no whitespace, no other alphabet and no stray bits.
 */
#include "crypto/base64.hpp"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include "unit/crypto/crypto_support.hpp"

namespace tavrenok::crypto {
namespace {

using testing::as_bytes;
using testing::bytes_to_string;

// RFC 4648 section 10.
TEST(Base64, Rfc4648TestVectors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(plain), encoded);
    const auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(bytes_to_string(*decoded), plain);
  }
}

TEST(Base64, UsesTheStandardAlphabetForEverySextet) {
  // 48 bytes are 384 bits, which are 64 sextets. The assertions below pair these bytes with the
  // 64-character alphabet in order.
  const Bytes all = {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0x30, 0xd3, 0x8f,
                     0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96, 0x9b, 0x71, 0xd7, 0x9f,
                     0x82, 0x18, 0xa3, 0x92, 0x59, 0xa7, 0xa2, 0x9a, 0xab, 0xb2, 0xdb, 0xaf,
                     0xc3, 0x1c, 0xb3, 0xd3, 0x5d, 0xb7, 0xe3, 0x9e, 0xbb, 0xf3, 0xdf, 0xbf};
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  EXPECT_EQ(base64_encode(all), alphabet);
  EXPECT_EQ(base64_decode(alphabet), all);
}

TEST(Base64, RoundTripsEveryLengthUpTo100) {
  for (std::size_t n = 0; n <= 100; ++n) {
    Bytes bytes(n);
    ASSERT_EQ(RAND_bytes(bytes.data(), static_cast<int>(n)), 1);
    const std::string text = base64_encode(bytes);
    // Output is four characters per started group of three bytes: n = 4 gives 4 × ((4 + 2) / 3) =
    // 8.
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
    EXPECT_EQ(base64_decode(text), bytes) << text;
  }
}

TEST(Base64, RefusesEveryNonCanonicalText) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Zg", "padding missing"},
      {"Zg=", "padding short"},
      {"Zm8", "padding missing after two bytes"},
      {"Zg===", "padding too long"},
      {"Zm9v====", "a whole group of padding"},
      {"Zh==", "unused bits set (one byte)"},
      {"Zm9=", "unused bits set (two bytes)"},
      {"Zg==Zg==", "padding before the end"},
      {"Z=g=", "padding inside a group"},
      {"=Zg=", "padding first"},
      {"Zm9vYg==\n", "trailing line break"},
      {"Zm9v\nYg==", "inner line break"},
      {"Zm9v\r\nYg==", "inner CRLF"},
      {" Zm9vYg==", "leading blank"},
      {"Zm9v Yg==", "inner blank"},
      {"Zm9vYg==\t", "trailing tab"},
      {"-_-_", "URL-safe alphabet"},
      {"Zm9v-w==", "URL-safe minus"},
      {"Zm9v_w==", "URL-safe underscore"},
      {"Zm9v*w==", "punctuation"},
      {"Zm9v\xC3\xA4w=", "non-ASCII byte"},
      {std::string_view("Zm9v\0w==", 8), "NUL"},
      {"Zm9vY", "length not a multiple of four"},
      {"=", "lone padding"},
      {"====", "padding only"},
  };
  for (const auto& [text, why] : cases) {
    EXPECT_FALSE(base64_decode(text).has_value()) << why;
  }
}

TEST(Base64, EncodesBinaryAndTextAlike) {
  // The length 13 keeps the embedded NUL, so the text overload must encode every byte as the bytes
  // overload does.
  const std::string text("any \0 bytes \xff", 13);
  EXPECT_EQ(base64_encode(text), base64_encode(as_bytes(text)));
}

}  // namespace
}  // namespace tavrenok::crypto
