/*
 * Draws random bytes through a replaceable fill function, RAND_bytes by default. A scoped object
 * swaps that function in and restores the previous one on destruction.
 */
#include "crypto/random_source.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>

#include "crypto/openssl_error.hpp"

namespace tavrenok::crypto {

namespace {

RandomFill current_source = RAND_bytes;

}  // namespace

Status<std::string> random_bytes(std::span<std::uint8_t> out) {
  ERR_clear_error();
  for (std::size_t at = 0; at < out.size();) {
    // Pieces are at most INT_MAX bytes, since the fill function takes an int count.
    const std::size_t n = std::min<std::size_t>(out.size() - at, INT_MAX);
    if (current_source(out.data() + at, static_cast<int>(n)) != 1) {
      // Zeroes the whole buffer, pieces already filled included.
      OPENSSL_cleanse(out.data(), out.size());
      const std::string reason = detail::take_openssl_error({});
      return Err{reason.empty() ? std::string("random source failed") : "random source failed: " + reason};
    }
    at += n;
  }
  return Unit{};
}

ScopedRandomSource::ScopedRandomSource(RandomFill fill) noexcept : previous_(current_source) {
  current_source = fill;
}

ScopedRandomSource::~ScopedRandomSource() { current_source = previous_; }

}  // namespace tavrenok::crypto
