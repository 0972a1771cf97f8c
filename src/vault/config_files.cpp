#include <future>
#include <optional>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/unicode_text.hpp"
#include "vault/vault_internals.hpp"

namespace tavrenok::vault {

namespace {

enum class Write { Store, Replace };

Result<models::ConfigEntry, VaultError> parse_entry(std::string& opened) {
  crypto::WipeOnExit wipe_text(opened);
  auto entry = models::read_config_entry(opened);
  if (!entry) {
    return Err{VaultError::serialization_failed(entry.error().located())};
  }
  return std::move(*entry);
}

// A project or environment that the manifest does not list may not move into a folder that a
// listed one already uses (names the manifest tells apart but that lower-case alike).
std::optional<VaultError> refuse_shared_folder(models::VaultManifest& manifest, std::string_view project,
                                               std::string_view environment) {
  models::ProjectMeta* listed = find_project(manifest, project);
  if (listed == nullptr) {
    const std::string folder = lower_case(project);
    for (const auto& other : manifest.projects) {
      if (lower_case(other.name) == folder) {
        return VaultError::access_refused("Project name shares a folder with project '" + other.name + "'");
      }
    }
    return std::nullopt;
  }
  if (find_environment(*listed, environment) == nullptr) {
    const std::string folder = lower_case(environment);
    for (const auto& other : listed->environments) {
      if (lower_case(other.name) == folder) {
        return VaultError::access_refused("Environment name shares a folder with environment '" + other.name +
                                          "'");
      }
    }
  }
  return std::nullopt;
}

// The index after a write: a store adds what is new, a replace only updates what is listed.
void update_index(models::VaultManifest& manifest, std::string_view project, std::string_view environment,
                  std::uint64_t count, Write mode) {
  models::ProjectMeta* listed = find_project(manifest, project);
  if (listed != nullptr) {
    if (models::EnvironmentMeta* env = find_environment(*listed, environment)) {
      env->property_count = count;
      env->updated_at = models::now_utc();
      return;
    }
  }
  if (mode == Write::Replace) {
    return;
  }
  models::EnvironmentMeta env;
  env.name = std::string(environment);
  env.property_count = count;
  env.stored_at = models::now_utc();
  env.updated_at = models::now_utc();
  if (listed != nullptr) {
    listed->environments.push_back(std::move(env));
    return;
  }
  models::ProjectMeta added;
  added.name = std::string(project);
  added.environments.push_back(std::move(env));
  added.created_at = models::now_utc();
  manifest.projects.push_back(std::move(added));
}

Result<models::ConfigEntry, VaultError> write_entry(const Vault& vault, std::string_view project,
                                                    std::string_view environment, nlohmann::json document,
                                                    models::VaultManifest& manifest,
                                                    std::string_view acting_username,
                                                    std::string_view acting_passphrase, Write mode) {
  auto acting = Vault::find_user_by_passphrase(manifest, acting_username, acting_passphrase);
  if (!acting) {
    return Err{std::move(acting).error()};
  }
  const models::Role role = (*acting)->role;
  if (mode == Write::Store && role != models::Role::Admin) {
    return Err{VaultError::access_refused("Only Admin can store configs")};
  }
  if (mode == Write::Replace && role != models::Role::Admin && role != models::Role::Editor) {
    return Err{
        VaultError::access_refused(std::string(models::display_text(role)) + " role cannot update configs")};
  }
  models::ConfigEntry entry =
      models::ConfigEntry::from_json(std::string(project), std::string(environment), std::move(document));
  std::string text = models::write_compact(entry);
  crypto::WipeOnExit wipe_text(text);
  if (auto refused = refuse_names(project, environment)) {
    return Err{std::move(*refused)};
  }
  if (auto refused = refuse_shared_folder(manifest, project, environment)) {
    return Err{std::move(*refused)};
  }

  auto lock = VaultInternals::lock_for_change(vault);
  if (!lock) {
    return Err{std::move(lock).error()};
  }
  FileChanges changes(VaultInternals::fs(vault));
  ManifestDraft draft(manifest);
  // The index change is in memory only, so the manifest copy (one key derivation) can be sealed
  // while the configuration file is written; both are dropped if either fails.
  update_index(draft.get(), project, environment, entry.flattened.size(), mode);
  auto sealing = std::async(std::launch::async, [&draft, acting_passphrase] {
    return VaultInternals::seal_manifest(draft.get(), acting_passphrase);
  });
  auto written = VaultInternals::write_config(vault, changes, project, environment, text,
                                              draft.get().vault_key, acting_username, acting_passphrase);
  auto sealed = sealing.get();
  if (!written) {
    return Err{std::move(written).error()};
  }
  if (!sealed) {
    return Err{std::move(sealed).error()};
  }
  if (auto saved = changes.write_file(vault.manifest_path(acting_username), *sealed); !saved) {
    return Err{std::move(saved).error()};
  }
  changes.commit();
  draft.commit_to(manifest);
  return entry;
}

}  // namespace

Status<VaultError> VaultInternals::write_config(const Vault& vault, FileChanges& changes,
                                                std::string_view project, std::string_view environment,
                                                std::string_view entry_json, std::string_view vault_key,
                                                std::string_view username, std::string_view passphrase) {
  if (auto refused = refuse_names(project, environment)) {
    return Err{std::move(*refused)};
  }
  if (vault_key.empty()) {
    if (auto refusal = name_refusal(NameKind::User, username)) {
      return Err{VaultError::access_refused(std::move(*refusal))};
    }
  }
  const std::string folder = vault.config_dir(project, environment);
  if (auto made = changes.create_directories(folder); !made) {
    return Err{std::move(made).error()};
  }
  if (!vault_key.empty()) {
    auto key = crypto::Key::from_base64(vault_key);
    if (!key) {
      return Err{VaultError::invalid_passphrase()};
    }
    auto sealed = crypto::encrypt_with_key(entry_json, *key);
    if (!sealed) {
      return Err{VaultError::crypto_failed(sealed.error().message())};
    }
    return changes.write_file(folder + "/config.enc", *sealed);
  }
  auto sealed = crypto::encrypt(entry_json, passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return changes.write_file(vault.user_config_path(project, environment, username), *sealed);
}

Result<models::ConfigEntry, VaultError> VaultInternals::get_config(
    const Vault& vault, std::string_view project, std::string_view environment, std::string_view username,
    std::string_view passphrase, const models::VaultManifest& manifest) {
  const models::User* user = find_user(manifest, username);
  if (user == nullptr) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  if (!models::can_access_environment(user->role, environment)) {
    return Err{VaultError::access_refused(std::string(models::display_text(user->role)) +
                                          " role cannot access " + std::string(environment) +
                                          " environment")};
  }
  if (auto refused = refuse_names(project, environment)) {
    return Err{std::move(*refused)};
  }
  const std::string folder = vault.config_dir(project, environment);
  const std::string shared = folder + "/config.enc";
  if (!manifest.vault_key.empty() && fs(vault).exists(shared)) {
    if (auto key = crypto::Key::from_base64(manifest.vault_key)) {
      auto sealed = read_text(vault, shared);
      if (!sealed) {
        return Err{std::move(sealed).error()};
      }
      auto opened = crypto::decrypt_with_key(*sealed, *key);
      if (!opened) {
        return Err{VaultError::invalid_passphrase()};
      }
      return parse_entry(*opened);
    }
  }
  // A stored name that could not be part of a file name has no file of its own.
  const std::string own = vault.user_config_path(project, environment, username);
  if (name_refusal(NameKind::User, username) || !fs(vault).exists(own)) {
    return Err{VaultError::config_not_found(std::string(project), std::string(environment))};
  }
  auto sealed = read_text(vault, own);
  if (!sealed) {
    return Err{std::move(sealed).error()};
  }
  auto opened = crypto::decrypt(*sealed, passphrase);
  if (!opened) {
    return Err{VaultError::invalid_passphrase()};
  }
  return parse_entry(*opened);
}

Status<VaultError> Vault::write_config(std::string_view project, std::string_view environment,
                                       std::string_view entry_json, std::string_view vault_key,
                                       std::string_view username, std::string_view passphrase) const {
  if (auto refused = refuse_names(project, environment)) {
    return Err{std::move(*refused)};
  }
  auto lock = VaultInternals::lock_for_change(*this);
  if (!lock) {
    return Err{std::move(lock).error()};
  }
  FileChanges changes(*fs_);
  if (auto written = VaultInternals::write_config(*this, changes, project, environment, entry_json, vault_key,
                                                  username, passphrase);
      !written) {
    return written;
  }
  changes.commit();
  return Unit{};
}

Result<models::ConfigEntry, VaultError> Vault::get_config(std::string_view project,
                                                          std::string_view environment,
                                                          std::string_view username,
                                                          std::string_view passphrase,
                                                          const models::VaultManifest& manifest) const {
  FolderLock lock = VaultInternals::lock_for_reading(*this);
  return VaultInternals::get_config(*this, project, environment, username, passphrase, manifest);
}

Result<models::ConfigEntry, VaultError> Vault::store_config(std::string_view project,
                                                            std::string_view environment,
                                                            nlohmann::json document,
                                                            models::VaultManifest& manifest,
                                                            std::string_view acting_username,
                                                            std::string_view acting_passphrase) const {
  return write_entry(*this, project, environment, std::move(document), manifest, acting_username,
                     acting_passphrase, Write::Store);
}

Result<models::ConfigEntry, VaultError> Vault::replace_config(std::string_view project,
                                                              std::string_view environment,
                                                              nlohmann::json document,
                                                              models::VaultManifest& manifest,
                                                              std::string_view acting_username,
                                                              std::string_view acting_passphrase) const {
  return write_entry(*this, project, environment, std::move(document), manifest, acting_username,
                     acting_passphrase, Write::Replace);
}

}  // namespace tavrenok::vault
