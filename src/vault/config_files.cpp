#include <future>
#include <optional>

#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "models/json_io.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/name_check.hpp"
#include "vault/operation_steps.hpp"
#include "vault/unicode_text.hpp"

namespace tavrenok::vault {

namespace {

enum class Write { Store, Replace };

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
                                                    models::VaultManifest& manifest, Actor actor,
                                                    Write mode) {
  auto acting = Vault::find_user_by_passphrase(manifest, actor);
  if (!acting) {
    return pass_up(acting);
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

  auto lock = lock_for_change(vault);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(vault.file_system());
  ManifestDraft draft(manifest);
  // The index change is in memory only, so the manifest copy (one key derivation) can be sealed
  // while the configuration file is written; both are dropped if either fails.
  update_index(draft.get(), project, environment, entry.flattened.size(), mode);
  auto sealing = std::async(std::launch::async,
                            [&draft, actor] { return seal_manifest(draft.get(), actor.passphrase); });
  auto written = write_config(vault, changes, {project, environment, text, draft.get().vault_key, actor});
  auto sealed = sealing.get();
  if (!written) {
    return pass_up(written);
  }
  if (!sealed) {
    return pass_up(sealed);
  }
  if (auto saved = changes.write_file(vault.manifest_path(actor.username), *sealed); !saved) {
    return pass_up(saved);
  }
  changes.commit();
  draft.commit_to(manifest);
  return entry;
}

}  // namespace

Status<VaultError> Vault::write_config(const ConfigWrite& write) const {
  if (auto refused = refuse_names(write.project, write.environment)) {
    return Err{std::move(*refused)};
  }
  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*fs_);
  if (auto written = vault::write_config(*this, changes, write); !written) {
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
  FolderLock lock = lock_for_reading(*this);
  return read_config(*this, project, environment, {username, passphrase}, manifest);
}

Result<models::ConfigEntry, VaultError> Vault::store_config(std::string_view project,
                                                            std::string_view environment,
                                                            nlohmann::json document,
                                                            models::VaultManifest& manifest,
                                                            Actor actor) const {
  return write_entry(*this, project, environment, std::move(document), manifest, actor, Write::Store);
}

Result<models::ConfigEntry, VaultError> Vault::replace_config(std::string_view project,
                                                              std::string_view environment,
                                                              nlohmann::json document,
                                                              models::VaultManifest& manifest,
                                                              Actor actor) const {
  return write_entry(*this, project, environment, std::move(document), manifest, actor, Write::Replace);
}

}  // namespace tavrenok::vault
