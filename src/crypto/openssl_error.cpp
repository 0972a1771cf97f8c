/*
 * Pops the earliest queued OpenSSL error and turns its reason into text, or falls back to the
 * given text; then empties the queue.
 */
#include "crypto/openssl_error.hpp"

#include <openssl/err.h>

namespace tavrenok::crypto::detail {

std::string take_openssl_error(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  const char* reason = code == 0 ? nullptr : ERR_reason_error_string(code);
  std::string text = reason != nullptr ? std::string(reason) : std::string(fallback);
  ERR_clear_error();
  return text;
}

}  // namespace tavrenok::crypto::detail
