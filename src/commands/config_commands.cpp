#include "commands/config_commands.hpp"

#include "commands/command_checks.hpp"
#include "models/json_io.hpp"

namespace tavrenok::commands {

Result<nlohmann::json, vault::VaultError> read_document(std::string_view json_content) {
  auto document = models::parse_json(json_content);
  if (!document) return Err{vault::VaultError::invalid_json(document.error().located())};
  return std::move(document.value());
}

ConfigResponse config_response(std::string project, std::string environment, models::ConfigEntry entry) {
  const auto count = entry.flattened.size();
  return ConfigResponse{
      std::move(project), std::move(environment), std::move(entry.data), std::move(entry.flattened), count,
      entry.updated_at};
}

Result<ConfigResponse, vault::VaultError> get_config(AppState& state, std::string_view project,
                                                     std::string_view environment) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    auto entry = open.vault.get_config(project, environment, open.username, open.passphrase, open.manifest);
    if (!entry) return pass_up(entry);
    std::string project_name = entry->project;
    std::string environment_name = entry->environment;
    return config_response(std::move(project_name), std::move(environment_name), std::move(entry.value()));
  });
}

Result<StoreResponse, vault::VaultError> store_config(AppState& state, std::string_view project,
                                                      std::string_view environment,
                                                      std::string_view json_content) {
  return with_open_session(state, [&](SessionState& open) -> Result<StoreResponse, vault::VaultError> {
    auto document = read_document(json_content);
    if (!document) return pass_up(document);
    auto entry = open.vault.store_config(project, environment, std::move(document.value()), open.manifest,
                                         open.actor());
    if (!entry) return pass_up(entry);
    return StoreResponse{entry->project, entry->environment, entry->flattened.size()};
  });
}

Result<ConfigResponse, vault::VaultError> update_config_raw(AppState& state, std::string_view project,
                                                            std::string_view environment,
                                                            std::string_view json_content) {
  return with_open_session(state, [&](SessionState& open) -> Result<ConfigResponse, vault::VaultError> {
    if (auto refusal = refuse_config_change(open.user)) return Err{std::move(*refusal)};
    auto document = read_document(json_content);
    if (!document) return pass_up(document);
    if (!document->is_object()) {
      return Err{vault::VaultError::invalid_json("Advanced edit requires a JSON object at the root")};
    }
    auto entry = open.vault.replace_config(project, environment, std::move(document.value()), open.manifest,
                                           open.actor());
    if (!entry) return pass_up(entry);
    return config_response(std::string(project), std::string(environment), std::move(entry.value()));
  });
}

}  // namespace tavrenok::commands
