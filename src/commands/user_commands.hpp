#pragma once

// Adding, removing and listing the vault's users.

#include <string_view>

#include "base/result.hpp"
#include "commands/app_state.hpp"
#include "commands/replies.hpp"
#include "models/records.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// `role` is one of the four role words in any letter case.
Result<models::User, vault::VaultError> add_user(AppState& state, std::string_view username,
                                                 std::string_view role, std::string_view new_passphrase);

Status<vault::VaultError> remove_user(AppState& state, std::string_view username);

// Every user of the session's manifest; admins only, by the session's own user record.
Result<UserListResponse, vault::VaultError> list_users(AppState& state);

}  // namespace tavrenok::commands
