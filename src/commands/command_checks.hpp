#pragma once

// Refusals that several commands share.

#include <optional>

#include "models/records.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// "Access denied: Vault is locked".
vault::VaultError vault_locked();

// "Access denied: {Viewer|Developer} role cannot update configs" for a role that may
// not change configurations, tested on the session's own user record.
std::optional<vault::VaultError> refuse_config_change(const models::User& user);

}  // namespace tavrenok::commands
