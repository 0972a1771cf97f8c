#pragma once

// Reading a vault file whole as text, from the held vault.

#include <string>

#include "base/result.hpp"
#include "vault/file_system.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The whole file as UTF-8 text.
Result<std::string, VaultError> read_text(const HeldVault& vault, const std::string& name);

}  // namespace tavrenok::vault
