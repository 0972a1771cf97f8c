#pragma once

// Commands on the vault's project index, and the property search.

#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "commands/app_state.hpp"
#include "commands/replies.hpp"
#include "models/records.hpp"
#include "vault/config_name.hpp"
#include "vault/search_result.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// The session's project list after the rename, marked as its last look found it.
Result<ProjectListResponse, vault::VaultError> rename_project(AppState& state, std::string_view old_name,
                                                              std::string_view new_name);

// The session's project list after the deletion, marked as its last look found it.
Result<ProjectListResponse, vault::VaultError> delete_environment(AppState& state, vault::ConfigName name);

// Every property whose key path matches `query`, over what the session's user may read.
Result<std::vector<vault::SearchResult>, vault::VaultError> search_configs(AppState& state,
                                                                           std::string_view query);

}  // namespace tavrenok::commands
