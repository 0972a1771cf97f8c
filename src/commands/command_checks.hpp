#pragma once

// Refusals that several commands share.

#include <optional>
#include <type_traits>

#include "commands/app_state.hpp"
#include "models/records.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::commands {

// "Access denied: Vault is locked".
vault::VaultError vault_locked();

// "Access denied: {Viewer|Developer} role cannot update configs" for a role that may
// not change configurations, tested on the session's own user record.
std::optional<vault::VaultError> refuse_config_change(const models::User& user);

// Runs `body` on the open session while holding the session lock until its reply is built,
// or refuses with "Access denied: Vault is locked" when no session is open.
template <typename Body>
auto with_open_session(AppState& state, Body&& body) -> std::invoke_result_t<Body, SessionState&> {
  auto session = state.lock_session();
  if (!session->has_value()) return Err{vault_locked()};
  return body(session->value());
}

}  // namespace tavrenok::commands
