/*
 * Each command runs inside with_open_session and asks the session's vault to change or search the
 * manifest as the session's actor. The two changes then answer with the manifest's project list
 * plus the damaged marks of its last look. A vault error from any step is passed up unchanged.
 */
#include "commands/project_commands.hpp"

#include "commands/command_checks.hpp"
#include "commands/session_commands.hpp"

namespace tavrenok::commands {

Result<ProjectListResponse, vault::VaultError> rename_project(AppState& state, std::string_view old_name,
                                                              std::string_view new_name) {
  return with_open_session(state, [&](SessionState& open) -> Result<ProjectListResponse, vault::VaultError> {
    auto renamed = open.vault.rename_project(old_name, new_name, open.manifest, open.actor());
    // A failed rename is passed up as is, and the list is built only after the vault has acted on
    // open.manifest.
    if (!renamed) return pass_up(renamed);
    // The marks are computed again from the manifest after the change, so they line up index for
    // index with the project list in the reply.
    return ProjectListResponse{open.manifest.projects, damaged_marks(open.vault, open.manifest)};
  });
}

Result<ProjectListResponse, vault::VaultError> delete_environment(AppState& state, vault::ConfigName name) {
  return with_open_session(state, [&](SessionState& open) -> Result<ProjectListResponse, vault::VaultError> {
    auto deleted = open.vault.delete_environment(name, open.manifest, open.actor());
    if (!deleted) return pass_up(deleted);
    return ProjectListResponse{open.manifest.projects, damaged_marks(open.vault, open.manifest)};
  });
}

Result<std::vector<vault::SearchResult>, vault::VaultError> search_configs(AppState& state,
                                                                           std::string_view query) {
  return with_open_session(
      state, [&](SessionState& open) -> Result<std::vector<vault::SearchResult>, vault::VaultError> {
        // The search's own result, success or error, is the reply; unlike the two changes, nothing
        // is added to it.
        return open.vault.search_property(query, open.manifest, open.actor());
      });
}

}  // namespace tavrenok::commands
