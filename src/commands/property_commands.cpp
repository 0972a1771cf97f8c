#include "commands/property_commands.hpp"

#include "commands/command_checks.hpp"
#include "commands/config_commands.hpp"
#include "commands/property_edit.hpp"
#include "models/json_io.hpp"

namespace tavrenok::commands {

namespace {

enum class ReplyNames { AsStoredBefore, AsReceived };

// What both commands share: the lock, the session, the role check, and one edit of the stored
// entry that the vault reads and writes back within one hold, answering with what was stored.
// `edit` changes the document in place or refuses; a refusal stores nothing.
template <typename Edit>
Result<ConfigResponse, vault::VaultError> edit_stored_document(AppState& state, vault::ConfigName name,
                                                               ReplyNames names, Edit&& edit) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    if (auto refusal = refuse_config_change(open.user)) return Err{std::move(*refusal)};
    std::string stored_project;
    std::string stored_environment;
    const vault::ConfigEdit change = [&](models::ConfigEntry& stored) {
      stored_project = stored.project;
      stored_environment = stored.environment;
      return edit(stored.data);
    };
    auto stored = open.vault.edit_config(name, change, open.manifest, open.actor());
    if (!stored) return pass_up(stored);
    if (names == ReplyNames::AsStoredBefore) {
      return config_response(std::move(stored_project), std::move(stored_environment), stored->entry,
                             std::move(stored->documents));
    }
    return config_response(std::string(name.project), std::string(name.environment), stored->entry,
                           std::move(stored->documents));
  });
}

}  // namespace

Result<ConfigResponse, vault::VaultError> update_property(AppState& state, vault::ConfigName name,
                                                          std::string_view property_key,
                                                          std::string_view new_value) {
  return edit_stored_document(
      state, name, ReplyNames::AsStoredBefore, [&](nlohmann::json& document) -> Status<vault::VaultError> {
        // Text that is not one JSON value is meant as a plain string.
        auto parsed = models::parse_json(new_value);
        auto value = parsed ? std::move(parsed.value()) : nlohmann::json(std::string(new_value));
        auto set = set_property(document, property_key, std::move(value));
        if (!set) return Err{vault::VaultError::invalid_json(std::move(set.error()))};
        return Unit{};
      });
}

Result<ConfigResponse, vault::VaultError> delete_property(AppState& state, vault::ConfigName name,
                                                          std::string_view property_key) {
  return edit_stored_document(
      state, name, ReplyNames::AsReceived, [&](nlohmann::json& document) -> Status<vault::VaultError> {
        if (remove_property(document, property_key)) return Unit{};
        return Err{vault::VaultError::config_not_found(
            std::string(name.project), std::string("property '").append(property_key).append("' not found"))};
      });
}

}  // namespace tavrenok::commands
