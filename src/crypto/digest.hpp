#pragma once

// A SHA-256 digest of plain, non-secret bytes, for names that must be stable and short.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "crypto/crypto_error.hpp"

namespace tavrenok::crypto {

// The first 16 bytes of SHA-256 over the parts, each followed by one zero byte so that no two lists
// of parts give the same input, as 32 lower-case hexadecimal digits.
Result<std::string, CryptoError> short_digest_hex(std::initializer_list<std::string_view> parts);

}  // namespace tavrenok::crypto
