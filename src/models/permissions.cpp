/*
 * Maps a role and an action to nothing or to a refusal text. UpdateConfig is decided first because
 * it is the only action that also admits Editor. Every other action admits Admin alone.
 * read_refusal defers to can_access_environment for reads.
 */
#include "models/permissions.hpp"

namespace tavrenok::models {

std::optional<std::string> refusal(Role role, Action action) {
  if (action == Action::UpdateConfig) {
    if (role == Role::Admin || role == Role::Editor) return std::nullopt;
    return std::string(display_text(role)) + " role cannot update configs";
  }
  if (role == Role::Admin) return std::nullopt;
  switch (action) {
    case Action::StoreConfig:
      return std::string("Only Admin can store configs");
    case Action::RenameProject:
      return std::string("Only Admin can rename projects");
    case Action::DeleteEnvironment:
      return std::string("Only Admin can delete environments");
    case Action::ManageUsers:
      return std::string("Only Admin can manage users");
    case Action::ListUsers:
      return std::string("Only Admin can list users");
    // This case was already answered before the switch; it stays here so the switch names every
    // enumerator.
    case Action::UpdateConfig:
      break;
  }
  return std::nullopt;
}

std::optional<std::string> read_refusal(Role role, std::string_view environment) {
  if (can_access_environment(role, environment)) return std::nullopt;
  return std::string(display_text(role)) + " role cannot access " + std::string(environment) + " environment";
}

}  // namespace tavrenok::models
