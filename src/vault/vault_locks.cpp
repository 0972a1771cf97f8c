#include "vault/vault_locks.hpp"

namespace tavrenok::vault {

Result<FolderLock, VaultError> lock_for_change(const Vault& vault) {
  return vault.file_system().lock_folder(vault.vault_dir(), LockMode::Exclusive);
}

FolderLock lock_for_reading(const Vault& vault) {
  auto lock = vault.file_system().lock_folder(vault.vault_dir(), LockMode::Shared);
  return lock ? std::move(*lock) : FolderLock{};
}

}  // namespace tavrenok::vault
