/*
 * Reads a held vault file and accepts it only when it is valid UTF-8.
 */
#include "vault/text_reading.hpp"

#include "base/utf8.hpp"

namespace tavrenok::vault {

Result<std::string, VaultError> read_text(const HeldVault& vault, const std::string& name) {
  auto bytes = vault.read_file(name);
  if (!bytes) {
    return bytes;
  }
  // Valid bytes are returned unchanged, with no decoding or normalising.
  if (!base::is_valid_utf8(*bytes)) {
    return Err{VaultError::io_failed(std::string("stream did not contain valid UTF-8"))};
  }
  return bytes;
}

}  // namespace tavrenok::vault
