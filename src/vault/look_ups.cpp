/*
 * Linear searches that return pointers into a manifest's own vectors, so a pointer stays valid
 * only while that vector is not resized. require_permission first proves who is acting and only
 * then checks the role.
 */
#include "vault/look_ups.hpp"

#include "vault/vault.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

const models::User* find_user(const models::VaultManifest& manifest, std::string_view username) {
  // The match is exact, so case counts here, unlike the names_match lookups below.
  for (const auto& user : manifest.users) {
    if (user.username == username) {
      return &user;
    }
  }
  return nullptr;
}

Result<const models::User*, VaultError> require_permission(const models::VaultManifest& manifest, Actor actor,
                                                           models::Action action) {
  // A failed passphrase check is handed back as it is, before any role check, so a wrong
  // passphrase is reported ahead of a refusal.
  auto acting = Vault::find_user_by_passphrase(manifest, actor);
  if (acting) {
    if (auto refused = models::refusal((*acting)->role, action)) {
      return Err{VaultError::access_refused(std::move(*refused))};
    }
  }
  return acting;
}

models::ProjectMeta* find_project(models::VaultManifest& manifest, std::string_view name) {
  // The first match wins: of two projects whose names differ only in ASCII case, the later one is
  // never returned.
  for (auto& project : manifest.projects) {
    if (names_match(project.name, name)) {
      return &project;
    }
  }
  return nullptr;
}

models::EnvironmentMeta* find_environment(models::ProjectMeta& project, std::string_view name) {
  for (auto& environment : project.environments) {
    if (names_match(environment.name, name)) {
      return &environment;
    }
  }
  return nullptr;
}

}  // namespace tavrenok::vault
