#pragma once

// Finding users, projects and environments in a manifest.

#include <string_view>

#include "base/result.hpp"
#include "models/permissions.hpp"
#include "models/records.hpp"
#include "vault/actor.hpp"
#include "vault/vault_error.hpp"

namespace tavrenok::vault {

// The user stored under exactly this name, or nullptr.
const models::User* find_user(const models::VaultManifest& manifest, std::string_view username);

// The acting user, whose role must allow `action`; otherwise AccessRefused with the refusal's text.
Result<const models::User*, VaultError> require_permission(const models::VaultManifest& manifest, Actor actor,
                                                           models::Action action);

// The first project of the manifest whose name matches (ASCII case ignored), or nullptr.
models::ProjectMeta* find_project(models::VaultManifest& manifest, std::string_view name);
// The first environment of the project whose name matches (ASCII case ignored), or nullptr.
models::EnvironmentMeta* find_environment(models::ProjectMeta& project, std::string_view name);

}  // namespace tavrenok::vault
