#pragma once

// Setting and removing one property of a stored configuration by its key path.

#include <string_view>

#include "base/result.hpp"
#include "commands/app_state.hpp"
#include "commands/replies.hpp"
#include "vault/config_name.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// Sets the value at `property_key`; `new_value` is taken as JSON when it reads as one value
// and as a JSON string otherwise. Admins and editors only.
Result<ConfigResponse, vault::VaultError> update_property(AppState& state, vault::ConfigName name,
                                                          std::string_view property_key,
                                                          std::string_view new_value);

// Removes the member at `property_key` with everything below it. Admins and editors only.
Result<ConfigResponse, vault::VaultError> delete_property(AppState& state, vault::ConfigName name,
                                                          std::string_view property_key);

}  // namespace tavrenok::commands
