#include "models/role.hpp"

#include <cstddef>

namespace tavrenok::models {

namespace {

char fold_ascii(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_folded(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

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
    if (equal_ascii_folded(allowed, environment)) return true;
  }
  return false;
}

}  // namespace tavrenok::models
