#pragma once

// The commands that find, open, create, report and end the session.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/app_state.hpp"
#include "commands/replies.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// Whether the folder holds a vault; takes no lock. Fails, naming the folder, only when the folder
// cannot be looked into.
Result<bool, vault::VaultError> check_vault(std::string_view vault_path);

// Opens the user's manifest copy and, only once all of that succeeded, replaces the open session.
// With `repair_members`, an admin's way back into a vault whose members record is damaged, missing
// or older than their copy: the record is first written anew from their copy (Vault::repair_members).
Result<UnlockResponse, vault::VaultError> unlock_vault(AppState& state, std::string_view vault_path,
                                                       std::string_view username, std::string_view passphrase,
                                                       bool repair_members = false);

// Creates the vault with the user as its first admin and opens a session on it.
Result<UnlockResponse, vault::VaultError> init_vault(AppState& state, std::string_view vault_path,
                                                     std::string_view username, std::string_view passphrase);

// The open session's user and project list; "Vault is locked" without one.
Result<UnlockResponse, std::string> get_session(AppState& state);

// The marks of the environments of `manifest`'s project list that its last look found damaged.
DamagedMarks damaged_marks(const vault::Vault& vault, const vault::OpenManifest& manifest);

// Ends the open session, if any.
void lock_vault(AppState& state);

}  // namespace tavrenok::commands
