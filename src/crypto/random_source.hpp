#pragma once

// The operating system's cryptographic random source, behind a seam that tests can replace.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"

namespace tavrenok::crypto {

// Fills every byte of `out` with fresh random bytes, or returns why the source failed (and
// zeroes `out`, so a failure can never pass for a weak salt, nonce or key).
Status<std::string> random_bytes(std::span<std::uint8_t> out);

// Same shape as RAND_bytes: returns 1 on success.
using RandomFill = int (*)(unsigned char* buf, int num);

// Replaces the random source for the lifetime of the object (tests make it fail with this).
// Not thread-safe; never used outside tests.
class ScopedRandomSource {
 public:
  explicit ScopedRandomSource(RandomFill fill) noexcept;
  ~ScopedRandomSource();
  ScopedRandomSource(const ScopedRandomSource&) = delete;
  ScopedRandomSource& operator=(const ScopedRandomSource&) = delete;

 private:
  RandomFill previous_;
};

}  // namespace tavrenok::crypto
