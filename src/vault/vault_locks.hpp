#pragma once

// The flock on .vault that every operation holds while it reads or changes the vault: the held
// vault is where all its file steps start.

#include "base/result.hpp"
#include "vault/file_system.hpp"
#include "vault/vault.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The exclusive hold of a changing operation; failing to take it fails the operation.
Result<HeldVault, VaultError> lock_for_change(const Vault& vault);
// The shared hold of a reading operation. When .vault cannot be opened the vault cannot be reached,
// and the read fails with that rather than finding nothing.
Result<HeldVault, VaultError> lock_for_reading(const Vault& vault);

}  // namespace tavrenok::vault
