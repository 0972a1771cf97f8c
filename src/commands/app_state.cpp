/*
 * Builds and ends the open session. The constructor moves in the vault, manifest, name and user
 * and copies the passphrase, then wipes what is left in the moved-from manifest. The destructor
 * wipes the passphrase and the session manifest's vault key.
 */
#include "commands/app_state.hpp"

#include "base/secret_wipe.hpp"

namespace tavrenok::commands {

SessionState::SessionState(vault::Vault vault_handle, vault::OpenManifest opened, std::string stored_name,
                           std::string_view typed_passphrase, models::User record)
    : vault(std::move(vault_handle)),
      manifest(std::move(opened)),
      username(std::move(stored_name)),
      passphrase(typed_passphrase),
      user(std::move(record)) {
  // A moved-from manifest may still hold a short key in place.
  wipe_secrets(opened);
}

SessionState::~SessionState() {
  base::wipe(passphrase);
  wipe_secrets(manifest);
}

void wipe_secrets(models::VaultManifest& manifest) noexcept { base::wipe(manifest.vault_key); }

}  // namespace tavrenok::commands
