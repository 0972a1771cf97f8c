/*
 * Takes the flock on .vault through the vault's file system: exclusive for changes, shared for
 * reads.
 */
#include "vault/vault_locks.hpp"

namespace tavrenok::vault {

Result<HeldVault, VaultError> lock_for_change(const Vault& vault) {
  return vault.file_system().lock_vault(vault.vault_dir(), LockMode::Exclusive);
}

Result<HeldVault, VaultError> lock_for_reading(const Vault& vault) {
  return vault.file_system().lock_vault(vault.vault_dir(), LockMode::Shared);
}

}  // namespace tavrenok::vault
