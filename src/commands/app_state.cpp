#include "commands/app_state.hpp"

#include "crypto/secure_memory.hpp"

namespace tavrenok::commands {

SessionState::SessionState(vault::Vault vault_handle, models::VaultManifest opened, std::string stored_name,
                           std::string typed_passphrase, models::User record)
    : vault(std::move(vault_handle)),
      manifest(std::move(opened)),
      username(std::move(stored_name)),
      passphrase(std::move(typed_passphrase)),
      user(std::move(record)) {
  // A moved-from short string keeps its characters in place.
  crypto::wipe(typed_passphrase);
  wipe_secrets(opened);
}

SessionState::~SessionState() {
  crypto::wipe(passphrase);
  wipe_secrets(manifest);
}

void wipe_secrets(models::VaultManifest& manifest) noexcept { crypto::wipe(manifest.vault_key); }

}  // namespace tavrenok::commands
