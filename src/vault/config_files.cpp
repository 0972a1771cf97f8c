#include <future>
#include <optional>

#include "base/secret_wipe.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "models/json_io.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/change.hpp"
#include "vault/config_sealing.hpp"
#include "vault/look_ups.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/name_check.hpp"
#include "vault/other_versions.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

enum class Write { Store, Replace };

// A project or environment that the manifest does not list may not move into a folder that a
// listed one already uses (names the manifest tells apart but that lower-case alike).
std::optional<VaultError> refuse_shared_folder(models::VaultManifest& manifest, ConfigName name) {
  models::ProjectMeta* listed = find_project(manifest, name.project);
  if (listed == nullptr) {
    for (const auto& other : manifest.projects) {
      if (same_folder(other.name, name.project)) {
        return VaultError::access_refused("Project name shares a folder with project '" + other.name + "'");
      }
    }
    return std::nullopt;
  }
  if (find_environment(*listed, name.environment) == nullptr) {
    for (const auto& other : listed->environments) {
      if (same_folder(other.name, name.environment)) {
        return VaultError::access_refused("Environment name shares a folder with environment '" + other.name +
                                          "'");
      }
    }
  }
  return std::nullopt;
}

// The index after a write: a store adds what is new, a replace only updates what is listed.
void update_index(models::VaultManifest& manifest, ConfigName name, std::uint64_t count, Write mode) {
  models::ProjectMeta* listed = find_project(manifest, name.project);
  if (listed != nullptr) {
    if (models::EnvironmentMeta* env = find_environment(*listed, name.environment)) {
      env->property_count = count;
      env->updated_at = models::now_utc();
      return;
    }
  }
  if (mode == Write::Replace) {
    return;
  }
  models::EnvironmentMeta env;
  env.name = std::string(name.environment);
  env.property_count = count;
  env.stored_at = models::now_utc();
  env.updated_at = models::now_utc();
  if (listed != nullptr) {
    listed->environments.push_back(std::move(env));
    return;
  }
  models::ProjectMeta added;
  added.name = std::string(name.project);
  added.environments.push_back(std::move(env));
  added.created_at = models::now_utc();
  manifest.projects.push_back(std::move(added));
}

// A configuration file that another user stored where the acting user's copy lists nothing: each
// copy keeps the project list as it was last written, so a user may not see what others stored
// since, and writing there would silently replace their document. The acting user's own per-user
// file does not count: it is what a stopped write of theirs leaves; nor does a damaged config.enc,
// whose document nobody can see.
std::optional<VaultError> refuse_unlisted(const HeldVault& vault, models::VaultManifest& manifest,
                                          ConfigName name, Actor actor) {
  const std::string_view acting_user = actor.username;
  if (models::ProjectMeta* listed = find_project(manifest, name.project);
      listed != nullptr && find_environment(*listed, name.environment) != nullptr) {
    return std::nullopt;
  }
  const std::string folder = layout::config_folder(name);
  if (!vault.exists(folder)) {
    return std::nullopt;
  }
  auto entries = vault.list_folder(folder);
  if (!entries) {
    return std::move(entries).error();
  }
  const std::string own = user_config_file(acting_user);
  for (const auto& entry : *entries) {
    if (entry.is_folder || is_temporary_name(entry.name) || entry.name == own) {
      continue;
    }
    if (entry.name == kSharedConfigFile && !manifest.vault_key.empty()) {
      auto read = read_config(vault, name, actor, manifest, models::EntryParts::WithoutData);
      if (!read && read.error().kind() == VaultErrorKind::DamagedConfig) continue;
    }
    if (is_config_file_name(entry.name)) {
      return VaultError::unlisted_config(std::string(name.project), std::string(name.environment));
    }
  }
  return std::nullopt;
}

// A listed configuration whose file is gone was removed, or its project renamed, by another user
// since the session looked: writing it would bring it back. The file is config.enc under the vault
// key, or the acting user's own one, as read_config opens it.
std::optional<VaultError> refuse_removed(const HeldVault& vault, models::VaultManifest& manifest,
                                         ConfigName name, std::string_view acting_user) {
  models::ProjectMeta* listed = find_project(manifest, name.project);
  if (listed == nullptr || find_environment(*listed, name.environment) == nullptr) {
    return std::nullopt;
  }
  if ((!manifest.vault_key.empty() && vault.exists(layout::shared_config(name))) ||
      (!name_refusal(NameKind::User, acting_user) && vault.exists(layout::user_config(name, acting_user)))) {
    return std::nullopt;
  }
  return VaultError::removed_by_other();
}

// A write under a project or environment name that the index does not list yet creates that name.
std::optional<VaultError> refuse_new_names(models::VaultManifest& manifest, ConfigName name) {
  models::ProjectMeta* listed = find_project(manifest, name.project);
  if (listed == nullptr) {
    if (auto refusal = new_name_refusal(NameKind::Project, name.project)) {
      return VaultError::access_refused(std::move(*refusal));
    }
  }
  if (listed == nullptr || find_environment(*listed, name.environment) == nullptr) {
    if (auto refusal = new_name_refusal(NameKind::Environment, name.environment)) {
      return VaultError::access_refused(std::move(*refusal));
    }
  }
  return std::nullopt;
}

// Stores, replaces or edits one configuration within one change: everything is sealed (the
// configuration file and the acting user's copy, side by side) before the first file is touched.
// A given `expected_updated_at` must be the stored configuration's "updated_at", compared under the
// hold, or nothing is written.
// A given `kept_version` is the id of another version whose document is written, its file removed.
Result<StoredConfig, VaultError> write_entry(const Vault& vault, ConfigName name, nlohmann::json document,
                                             const ConfigEdit* edit,
                                             std::optional<models::Timestamp> expected_updated_at,
                                             OpenManifest& manifest, Actor actor, Write mode,
                                             std::optional<std::string_view> kept_version = std::nullopt) {
  Change change(vault, manifest, actor);
  if (auto begun =
          change.begin(mode == Write::Store ? models::Action::StoreConfig : models::Action::UpdateConfig);
      !begun) {
    return pass_up(begun);
  }
  models::VaultManifest& draft = change.draft();
  const HeldVault& held = change.held();
  if (auto refused = refuse_names(name)) {
    return Err{std::move(*refused)};
  }
  if (auto refused = refuse_shared_folder(draft, name)) {
    return Err{std::move(*refused)};
  }
  if (auto refused = refuse_new_names(draft, name)) {
    return Err{std::move(*refused)};
  }
  if (auto refused = refuse_unlisted(held, draft, name, actor)) {
    return Err{std::move(*refused)};
  }
  // An admin's store creates it again on purpose.
  if (mode == Write::Replace) {
    if (auto refused = refuse_removed(held, draft, name, actor.username)) {
      return Err{std::move(*refused)};
    }
  }
  // Seen before anything reads it: a file that arrives from now on is kept beside when the write
  // displaces it.
  change.files().see(config_file_of(name, draft.vault_key, actor.username));
  if (expected_updated_at) {
    auto current = read_config(held, name, actor, draft, models::EntryParts::WithoutFlattened);
    // A damaged configuration has no "updated_at": the page cannot have shown the one it holds now.
    if (!current && current.error().kind() == VaultErrorKind::DamagedConfig) {
      return Err{VaultError::changed_since_opened()};
    }
    if (!current) {
      return pass_up(current);
    }
    if (auto refused = refuse_changed_since(*current, expected_updated_at)) {
      return Err{std::move(*refused)};
    }
  }
  if (edit != nullptr) {
    // The flattened map is written anew from the edited document.
    auto previous = read_config(held, name, actor, draft, models::EntryParts::WithoutFlattened);
    if (!previous) {
      return pass_up(previous);
    }
    if (auto edited = (*edit)(*previous); !edited) {
      return pass_up(edited);
    }
    document = std::move(previous->data);
  }
  std::string kept_file;
  if (kept_version) {
    auto version = find_other_version(held, name, actor, draft, *kept_version,
                                      models::EntryParts::WithoutFlattened, &manifest.unopened);
    if (!version) {
      return pass_up(version);
    }
    document = std::move(version->entry.data);
    kept_file = std::move(version->name);
    // Seen as it was read: a version that changed since is not taken away.
    change.files().saw(kept_file, std::move(version->sealed));
  }
  StoredConfig stored{models::ConfigEntry::from_json(std::string(name.project), std::string(name.environment),
                                                     std::move(document)),
                      {}};
  stored.documents = models::write_documents(stored.entry);
  std::string text = models::write_compact(stored.entry, stored.documents);
  base::WipeOnExit wipe_text(text);

  update_index(draft, name, stored.entry.flattened.size(), mode);
  auto sealing_copy =
      std::async(std::launch::async, [&draft, actor] { return seal_manifest(draft, actor.passphrase); });
  auto file = seal_config({name, text, draft.vault_key, actor});
  auto copy = sealing_copy.get();
  if (!file) {
    return pass_up(file);
  }
  if (!copy) {
    return pass_up(copy);
  }
  if (auto made = change.files().create_directories(layout::config_folder(name)); !made) {
    return pass_up(made);
  }
  if (auto written = change.files().write_file(file->name, file->text); !written) {
    return pass_up(written);
  }
  if (!kept_file.empty()) {
    if (auto removed = change.files().remove(kept_file); !removed) {
      return pass_up(removed);
    }
  }
  if (auto finished = change.finish(std::move(*copy)); !finished) {
    return pass_up(finished);
  }
  return stored;
}

}  // namespace

Status<VaultError> Vault::write_config(const ConfigWrite& write) const {
  if (auto refused = refuse_names(write.name)) {
    return Err{std::move(*refused)};
  }
  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*lock);
  if (auto written = vault::write_config(changes, write); !written) {
    return written;
  }
  changes.commit();
  return Unit{};
}

Result<models::ConfigEntry, VaultError> Vault::get_config(ConfigName name,
                                                          const models::VaultManifest& manifest,
                                                          Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) {
    return pass_up(lock);
  }
  return read_config(*lock, name, reader, manifest);
}

Result<StoredConfig, VaultError> Vault::store_config(ConfigName name, nlohmann::json document,
                                                     OpenManifest& manifest, Actor actor) const {
  return write_entry(*this, name, std::move(document), nullptr, std::nullopt, manifest, actor, Write::Store);
}

Result<StoredConfig, VaultError> Vault::replace_config(
    ConfigName name, nlohmann::json document, OpenManifest& manifest, Actor actor,
    std::optional<models::Timestamp> expected_updated_at) const {
  return write_entry(*this, name, std::move(document), nullptr, expected_updated_at, manifest, actor,
                     Write::Replace);
}

Result<StoredConfig, VaultError> Vault::edit_config(ConfigName name, const ConfigEdit& edit,
                                                    OpenManifest& manifest, Actor actor) const {
  return write_entry(*this, name, nlohmann::json(), &edit, std::nullopt, manifest, actor, Write::Replace);
}

Result<StoredConfig, VaultError> Vault::resolve_version(
    ConfigName name, std::string_view id, bool keep, OpenManifest& manifest, Actor actor,
    std::optional<models::Timestamp> expected_updated_at) const {
  if (!keep) {
    return discard_version(*this, name, id, manifest, actor, expected_updated_at);
  }
  return write_entry(*this, name, nlohmann::json(), nullptr, expected_updated_at, manifest, actor,
                     Write::Replace, id);
}

}  // namespace tavrenok::vault
