#pragma once

// A user's role and the rule that decides which environments it may read. The role's
// operations are free functions beside the enumeration: models::environment_filter(role),
// models::can_access_environment(role, environment).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrenok::models {

// The order matters: Admin and Editor are exactly the values before Viewer.
enum class Role { Admin, Editor, Viewer, Developer };

inline constexpr std::array<Role, 4> kAllRoles{Role::Admin, Role::Editor, Role::Viewer, Role::Developer};

// "admin", "editor", "viewer", "developer".
std::string_view json_word(Role role) noexcept;

// The role whose JSON word equals `word` byte for byte, if any.
std::optional<Role> role_from_json_word(std::string_view word) noexcept;

// "Admin", "Editor", "Viewer", "Developer": the form used inside messages.
std::string_view display_text(Role role) noexcept;

// The environments a role may read: absent means every environment.
std::optional<std::vector<std::string>> environment_filter(Role role);

// Whether `role` may read the configurations of `environment`; the name is
// compared as given, folding only the ASCII capitals.
bool can_access_environment(Role role, std::string_view environment) noexcept;

}  // namespace tavrenok::models
