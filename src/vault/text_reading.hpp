#pragma once

// Reading a vault file whole as text, over the vault's file-system seam.

#include <string>

#include "base/result.hpp"
#include "vault/file_system.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The whole file as UTF-8 text.
Result<std::string, VaultError> read_text(FileSystem& fs, const std::string& path);

}  // namespace tavrenok::vault
