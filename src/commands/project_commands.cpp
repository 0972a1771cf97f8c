#include "commands/project_commands.hpp"

#include "commands/command_checks.hpp"

namespace tavrenok::commands {

Result<std::vector<models::ProjectMeta>, vault::VaultError> rename_project(AppState& state,
                                                                           std::string_view old_name,
                                                                           std::string_view new_name) {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{vault_locked()};
  auto& open = session->value();
  auto renamed = open.vault.rename_project(old_name, new_name, open.manifest, open.username, open.passphrase);
  if (!renamed) return Err{std::move(renamed.error())};
  return open.manifest.projects;
}

Result<std::vector<models::ProjectMeta>, vault::VaultError> delete_environment(AppState& state,
                                                                               std::string_view project,
                                                                               std::string_view environment) {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{vault_locked()};
  auto& open = session->value();
  auto deleted =
      open.vault.delete_environment(project, environment, open.manifest, open.username, open.passphrase);
  if (!deleted) return Err{std::move(deleted.error())};
  return open.manifest.projects;
}

Result<std::vector<vault::SearchResult>, vault::VaultError> search_configs(AppState& state,
                                                                           std::string_view query) {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{vault_locked()};
  auto& open = session->value();
  return open.vault.search_property(query, open.username, open.passphrase, open.manifest);
}

}  // namespace tavrenok::commands
