/*
 * Each user command runs inside with_open_session and hands the work to the session's vault with
 * the session's manifest and actor, passing the vault's result back unchanged. add_user first
 * turns the role word into a role. list_users checks the session user's own role and rereads the
 * members before answering.
 */
#include "commands/user_commands.hpp"

#include "base/unicode_text.hpp"
#include "commands/command_checks.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"

namespace tavrenok::commands {

Result<models::User, vault::VaultError> add_user(AppState& state, std::string_view username,
                                                 std::string_view role, std::string_view new_passphrase) {
  return with_open_session(state, [&](SessionState& open) -> Result<models::User, vault::VaultError> {
    // The word is lower-cased first, so "Editor" and "EDITOR" both match; an unknown word is
    // refused as an access error that quotes the text as given.
    const auto chosen = models::role_from_json_word(base::lower_case(role));
    if (!chosen) return Err{vault::VaultError::access_refused("Invalid role: " + std::string(role))};
    return open.vault.add_user(username, *chosen, new_passphrase, open.manifest, open.actor());
  });
}

Status<vault::VaultError> remove_user(AppState& state, std::string_view username) {
  return with_open_session(state, [&](SessionState& open) -> Status<vault::VaultError> {
    return open.vault.remove_user(username, open.manifest, open.actor());
  });
}

Result<UserListResponse, vault::VaultError> list_users(AppState& state) {
  return with_open_session(state, [&](SessionState& open) -> Result<UserListResponse, vault::VaultError> {
    // The check uses the role held in the session's record, before the members are reread.
    if (auto refused = models::refusal(open.user.role, models::Action::ListUsers)) {
      return Err{vault::VaultError::access_refused(std::move(*refused))};
    }
    // Other admins add and remove users without writing this user's copy.
    if (auto looked = open.vault.look_at_members(open.manifest); !looked) return pass_up(looked);
    // The users are copied from the manifest that look_at_members has just refreshed.
    return UserListResponse{open.manifest.users};
  });
}

}  // namespace tavrenok::commands
