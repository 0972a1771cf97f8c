#pragma once

// Reading, storing and replacing whole configurations.

#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "commands/app_state.hpp"
#include "commands/replies.hpp"
#include "models/config_entry.hpp"
#include "vault/config_name.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// The configuration with its other versions; with `version`, that other version's document instead,
// read only, in the same reply.
Result<ConfigResponse, vault::VaultError> get_config(AppState& state, vault::ConfigName name,
                                                     std::optional<std::string_view> version = std::nullopt);

// Admins and editors: `keep` makes the other version the configuration, otherwise it is discarded;
// either way its file goes. Replies with the configuration afterwards and its remaining versions.
// With `expected_updated_at`, refuses and changes nothing when the stored configuration has another.
Result<ConfigResponse, vault::VaultError> resolve_version(
    AppState& state, vault::ConfigName name, std::string_view id, bool keep,
    std::optional<std::string_view> expected_updated_at = std::nullopt);

// Stores any JSON document; only an admin may (the vault operation decides).
Result<StoreResponse, vault::VaultError> store_config(AppState& state, vault::ConfigName name,
                                                      std::string_view json_content);

// Replaces the whole document with a JSON object; admins and editors only. With
// `expected_updated_at` (the "updated_at" of the configuration as the page loaded it), refuses and
// writes nothing when the stored configuration has another.
Result<ConfigResponse, vault::VaultError> update_config_raw(
    AppState& state, vault::ConfigName name, std::string_view json_content,
    std::optional<std::string_view> expected_updated_at = std::nullopt);

// Reads a configuration document typed by the user: exactly one JSON value, or InvalidJson
// with the reader's description and position.
Result<nlohmann::json, vault::VaultError> read_document(std::string_view json_content);

// The reply for an entry, under the given names, around the compact texts of its documents.
ConfigResponse config_response(std::string project, std::string environment, const models::ConfigEntry& entry,
                               models::DocumentTexts documents);

}  // namespace tavrenok::commands
