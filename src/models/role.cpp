/*
 * Maps each role to its JSON word and its display text, and back, and decides which environments a
 * role may read. Only Developer is restricted, to one fixed list of three names. Both
 * environment_filter and can_access_environment read that list, so the two always agree.
 */
#include "models/role.hpp"

#include "base/unicode_text.hpp"

namespace tavrenok::models {

namespace {

// can_access_environment compares these names ignoring ASCII case, while environment_filter
// returns them exactly as written here.
constexpr std::array<std::string_view, 3> kDeveloperEnvironments{"development", "dev", "uat"};

}  // namespace

std::string_view json_word(Role role) noexcept {
  switch (role) {
    case Role::Admin:
      return "admin";
    case Role::Editor:
      return "editor";
    case Role::Viewer:
      return "viewer";
    case Role::Developer:
      return "developer";
  }
  return {};
}

// The search runs linearly over kAllRoles and matches exactly, so "Admin" yields no role.
std::optional<Role> role_from_json_word(std::string_view word) noexcept {
  for (Role role : kAllRoles) {
    if (json_word(role) == word) return role;
  }
  return std::nullopt;
}

std::string_view display_text(Role role) noexcept {
  switch (role) {
    case Role::Admin:
      return "Admin";
    case Role::Editor:
      return "Editor";
    case Role::Viewer:
      return "Viewer";
    case Role::Developer:
      return "Developer";
  }
  return {};
}

std::optional<std::vector<std::string>> environment_filter(Role role) {
  if (role != Role::Developer) return std::nullopt;
  return std::vector<std::string>(kDeveloperEnvironments.begin(), kDeveloperEnvironments.end());
}

bool can_access_environment(Role role, std::string_view environment) noexcept {
  if (role != Role::Developer) return true;
  for (std::string_view allowed : kDeveloperEnvironments) {
    if (base::equal_ignoring_ascii_case(allowed, environment)) return true;
  }
  return false;
}

}  // namespace tavrenok::models
