#pragma once

// The flock on .vault that every operation holds while it reads or changes the vault.

#include "base/result.hpp"
#include "vault/file_system.hpp"
#include "vault/vault.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The exclusive lock of a changing operation; failing to take it fails the operation.
Result<FolderLock, VaultError> lock_for_change(const Vault& vault);
// The shared lock of a reading operation. When .vault cannot be opened there is nothing to guard,
// and the read goes on to find what it finds.
FolderLock lock_for_reading(const Vault& vault);

}  // namespace tavrenok::vault
