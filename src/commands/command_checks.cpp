#include "commands/command_checks.hpp"

#include <string>

#include "models/role.hpp"

namespace tavrenok::commands {

vault::VaultError vault_locked() { return vault::VaultError::access_refused("Vault is locked"); }

std::optional<vault::VaultError> refuse_config_change(const models::User& user) {
  if (user.role == models::Role::Admin || user.role == models::Role::Editor) return std::nullopt;
  return vault::VaultError::access_refused(std::string(models::display_text(user.role)) +
                                           " role cannot update configs");
}

}  // namespace tavrenok::commands
