#include <algorithm>

#include "base/folder_walk.hpp"
#include "base/secret_wipe.hpp"
#include "base/unicode_text.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "vault/change.hpp"
#include "vault/config_sealing.hpp"
#include "vault/entry_place.hpp"
#include "vault/look_ups.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/name_check.hpp"
#include "vault/other_versions.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

// An entry of the vault key opened from a file of an environment folder.
struct OpenedEntry {
  std::string name;  // below .vault
  models::ConfigEntry entry;
  bool is_config = false;  // the folder's config.enc
};

// The entries under the vault key in `folder` that belong there (entry_place.hpp), its configuration
// file last; a file that does not open as one is left out.
Result<std::vector<OpenedEntry>, VaultError> entries_in(const HeldVault& vault,
                                                        const std::string& project_folder,
                                                        const std::string& environment_folder,
                                                        const crypto::Key& key) {
  const std::string folder =
      base::join_path(base::join_path(layout::kConfigs, project_folder), environment_folder);
  auto files = vault.list_folder(folder);
  if (!files) return pass_up(files);
  const EntryPlace place{project_folder, environment_folder, true};
  const ProjectFolderExists project_folder_exists = [&vault](std::string_view name) {
    return vault.exists(base::join_path(layout::kConfigs, name));
  };
  std::vector<OpenedEntry> entries;
  std::optional<OpenedEntry> config;
  for (const auto& file : *files) {
    if (!file.is_regular || file.size > kMaxVaultFileSize || is_temporary_name(file.name)) continue;
    std::string name = base::join_path(folder, file.name);
    auto sealed = vault.read_file(name);
    if (!sealed) continue;  // what the reader cannot read is no version to them either
    auto opened = crypto::decrypt_with_key(*sealed, key);
    if (!opened) continue;
    auto entry = open_config_entry(*opened, models::EntryParts::All);
    if (!entry || !entry_belongs(entry->project, entry->environment, place, project_folder_exists)) continue;
    if (file.name == kSharedConfigFile) {
      config = OpenedEntry{std::move(name), std::move(*entry), true};
    } else {
      entries.push_back({std::move(name), std::move(*entry), false});
    }
  }
  if (config) entries.push_back(std::move(*config));
  return entries;
}

// Seals the entries of the project's configurations and of their other versions in its folder
// `project_folder` (below the configs folder) again under its new name, so that every member lists it under
// that name, not under its folder's. Only the vault key's files can be: in the per-user form each member's
// file is sealed under their own passphrase. A rename seals them before it moves the folder: until the move,
// the folder's old name is the name its members' copies list, and the sealed files, whose new name's folder
// is not there yet, still belong in it.
Status<VaultError> rename_entries(const HeldVault& vault, FileChanges& files, std::string_view vault_key,
                                  const std::string& project_folder, const std::string& new_name) {
  if (vault_key.empty()) return Unit{};
  auto key = crypto::Key::from_base64(vault_key);
  if (!key) return Err{VaultError::invalid_passphrase()};
  auto environments = vault.list_folder(base::join_path(layout::kConfigs, project_folder));
  if (!environments) return pass_up(environments);
  for (const auto& environment : *environments) {
    if (!environment.is_folder || is_temporary_name(environment.name)) continue;
    auto entries = entries_in(vault, project_folder, environment.name, *key);
    if (!entries) return pass_up(entries);
    for (auto& [name, entry, is_config] : *entries) {
      if (entry.project == new_name) continue;
      entry.project = new_name;
      std::string text = models::write_compact(entry);
      base::WipeOnExit wipe_text(text);
      auto sealed = crypto::encrypt_with_key(text, *key);
      if (!sealed) return Err{VaultError::crypto_failed(sealed.error().message())};
      if (auto written = files.write_file(name, *sealed); !written) return written;
    }
  }
  return Unit{};
}

}  // namespace

Status<VaultError> Vault::rename_project(std::string_view old_name, std::string_view new_name,
                                         OpenManifest& manifest, Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(models::Action::RenameProject); !begun) {
    return begun;
  }
  models::VaultManifest& draft = change.draft();
  const HeldVault& held = change.held();
  const std::string trimmed = base::trim_white_space(new_name);
  if (trimmed.empty()) {
    return Err{VaultError::invalid_json("Project name cannot be empty")};
  }
  if (auto refusal = new_name_refusal(NameKind::Project, trimmed)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  if (auto refusal = name_refusal(NameKind::Project, old_name)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  models::ProjectMeta* project = find_project(draft, old_name);
  const std::string old_dir = layout::project_folder(old_name);
  const std::string new_dir = layout::project_folder(trimmed);
  if (project == nullptr && draft.vault_key.empty() && old_dir != new_dir && held.exists(old_dir) &&
      !held.exists(new_dir)) {
    // A per-user rename writes the copy before it moves the folder: one stopped between the two
    // left the project listed under the new name and its folder under the old one.
    project = find_project(draft, trimmed);
  }
  if (project == nullptr) {
    return Err{VaultError::config_not_found(std::string(old_name), {})};
  }
  for (const auto& other : draft.projects) {
    if (&other != project && names_match(other.name, trimmed)) {
      return Err{VaultError::user_already_exists("A project named '" + trimmed + "' already exists")};
    }
  }

  bool move_folder = false;
  if (old_dir != new_dir) {
    // Another listed project may use that folder without it being on disk now (a name that the
    // manifest tells apart but that lower-cases alike); sharing it would let one overwrite the other.
    for (const auto& other : draft.projects) {
      if (&other != project && same_folder(other.name, trimmed)) {
        return Err{VaultError::access_refused("Target project directory already exists on disk")};
      }
    }
    if (held.exists(old_dir)) {
      if (held.exists(new_dir)) {
        return Err{VaultError::access_refused("Target project directory already exists on disk")};
      }
      move_folder = true;
    }
  }
  // With the folder under neither name, the configurations would stay unreachable under the new one.
  // Under the new name only, an earlier rename moved it and was stopped before its copy was written.
  if (!move_folder && !held.exists(new_dir)) {
    return Err{VaultError::io_failed("the folder of project '" + project->name + "' is missing")};
  }
  project->name = trimmed;
  auto sealed = seal_manifest(draft, actor.passphrase);
  if (!sealed) {
    return pass_up(sealed);
  }
  // Every member's list keeps an exact name at each step. In the shared-key form the files are sealed
  // again under the new name before the folder moves (rename_entries), and the copy comes last. In the
  // per-user form nothing but the acting admin's copy can carry the new name, so it is written before
  // the folder moves: until then the admin lists the folder under the old name its files carry.
  const bool copy_first = draft.vault_key.empty() && move_folder;
  if (copy_first) {
    if (auto written = change.write_copy(std::move(*sealed)); !written) {
      return written;
    }
  }
  const std::string to_seal = folder_name(move_folder ? old_name : std::string_view(trimmed));
  if (auto renamed = rename_entries(held, change.files(), draft.vault_key, to_seal, trimmed); !renamed) {
    return renamed;
  }
  if (move_folder) {
    if (auto moved = change.files().rename(old_dir, new_dir); !moved) {
      return moved;
    }
  }
  if (copy_first) {
    change.commit();
    return Unit{};
  }
  return change.finish(std::move(*sealed));
}

Status<VaultError> Vault::delete_environment(ConfigName name, OpenManifest& manifest, Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(models::Action::DeleteEnvironment); !begun) {
    return begun;
  }
  models::VaultManifest& draft = change.draft();
  const HeldVault& held = change.held();
  if (auto refused = refuse_names(name)) {
    return Err{std::move(*refused)};
  }
  models::ProjectMeta* project = find_project(draft, name.project);
  if (project == nullptr) {
    return Err{VaultError::config_not_found(std::string(name.project), {})};
  }
  if (find_environment(*project, name.environment) == nullptr) {
    return Err{VaultError::config_not_found(std::string(name.project), std::string(name.environment))};
  }

  std::erase_if(project->environments,
                [&](const models::EnvironmentMeta& env) { return names_match(env.name, name.environment); });
  const bool project_emptied = project->environments.empty();
  if (project_emptied) {
    draft.projects.erase(draft.projects.begin() + (project - draft.projects.data()));
  }
  auto sealed = seal_manifest(draft, actor.passphrase);
  if (!sealed) {
    return pass_up(sealed);
  }
  // Moved aside rather than removed at once, so that a failed save can put it back.
  const std::string folder = layout::config_folder(name);
  if (held.exists(folder)) {
    if (auto removed = change.files().remove(folder); !removed) {
      return removed;
    }
  }
  if (auto finished = change.finish(std::move(*sealed)); !finished) {
    return finished;
  }
  if (project_emptied) {
    // Only an empty folder goes; one that still holds something stays, and that is no error.
    const std::string project_folder = layout::project_folder(name.project);
    if (held.exists(project_folder)) {
      (void)held.remove_empty_directory(project_folder);
    }
  }
  return Unit{};
}

}  // namespace tavrenok::vault
