/*
 * Builds the refusals several commands share: the locked-vault access error, and, through the role
 * permission check for UpdateConfig, the refusal for a user who may not change configurations.
 */
#include "commands/command_checks.hpp"

#include <string>

#include "models/permissions.hpp"

namespace tavrenok::commands {

vault::VaultError vault_locked() { return vault::VaultError::access_refused("Vault is locked"); }

std::optional<vault::VaultError> refuse_config_change(const models::User& user) {
  if (auto refused = models::refusal(user.role, models::Action::UpdateConfig)) {
    return vault::VaultError::access_refused(std::move(*refused));
  }
  return std::nullopt;
}

}  // namespace tavrenok::commands
