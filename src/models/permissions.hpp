#pragma once

// Who may do what: the one table from a role and an action to yes or the refusal's text. The
// vault's operations and the commands both ask it, so a refusal reads the same wherever it is made.

#include <optional>
#include <string>
#include <string_view>

#include "models/role.hpp"

namespace tavrenok::models {

enum class Action {
  StoreConfig,   // store (import) a configuration
  UpdateConfig,  // replace a whole document, edit or delete a single value
  RenameProject,
  DeleteEnvironment,
  ManageUsers,  // add and remove users
  ListUsers,
};

// Nothing when `role` may do `action`; otherwise the refusal's text, as it follows "Access denied: ".
std::optional<std::string> refusal(Role role, Action action);

// Nothing when `role` may read the configurations of `environment` (can_access_environment);
// otherwise the refusal's text.
std::optional<std::string> read_refusal(Role role, std::string_view environment);

}  // namespace tavrenok::models
