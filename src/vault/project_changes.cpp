#include <algorithm>

#include "vault/name_check.hpp"
#include "vault/operation_steps.hpp"
#include "vault/unicode_text.hpp"

namespace tavrenok::vault {

Status<VaultError> Vault::rename_project(std::string_view old_name, std::string_view new_name,
                                         models::VaultManifest& manifest, Actor actor) const {
  if (auto acting = require_admin(manifest, actor, "Only Admin can rename projects"); !acting) {
    return pass_up(acting);
  }
  const std::string trimmed = trim_white_space(new_name);
  if (trimmed.empty()) {
    return Err{VaultError::invalid_json("Project name cannot be empty")};
  }
  if (auto refusal = name_refusal(NameKind::Project, trimmed)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  if (auto refusal = name_refusal(NameKind::Project, old_name)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  ManifestDraft draft(manifest);
  models::ProjectMeta* project = find_project(draft.get(), old_name);
  if (project == nullptr) {
    return Err{VaultError::config_not_found(std::string(old_name), {})};
  }
  for (const auto& other : draft.get().projects) {
    if (&other != project && names_match(other.name, trimmed)) {
      return Err{VaultError::user_already_exists("A project named '" + trimmed + "' already exists")};
    }
  }

  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*fs_);
  const std::string old_dir = project_dir(*this, old_name);
  const std::string new_dir = project_dir(*this, trimmed);
  if (old_dir != new_dir) {
    // Another listed project may use that folder without it being on disk now (a name that the
    // manifest tells apart but that lower-cases alike); sharing it would let one overwrite the other.
    for (const auto& other : draft.get().projects) {
      if (&other != project && project_dir(*this, other.name) == new_dir) {
        return Err{VaultError::access_refused("Target project directory already exists on disk")};
      }
    }
  }
  if (old_dir != new_dir && fs_->exists(old_dir)) {
    if (fs_->exists(new_dir)) {
      return Err{VaultError::access_refused("Target project directory already exists on disk")};
    }
    if (auto moved = changes.rename(old_dir, new_dir); !moved) {
      return moved;
    }
  }
  project->name = trimmed;
  if (auto saved = save_and_commit(*this, changes, draft, manifest, actor); !saved) {
    return saved;
  }
  return Unit{};
}

Status<VaultError> Vault::delete_environment(std::string_view project_name, std::string_view environment_name,
                                             models::VaultManifest& manifest, Actor actor) const {
  if (auto acting = require_admin(manifest, actor, "Only Admin can delete environments"); !acting) {
    return pass_up(acting);
  }
  if (auto refused = refuse_names(project_name, environment_name)) {
    return Err{std::move(*refused)};
  }
  ManifestDraft draft(manifest);
  models::ProjectMeta* project = find_project(draft.get(), project_name);
  if (project == nullptr) {
    return Err{VaultError::config_not_found(std::string(project_name), {})};
  }
  if (find_environment(*project, environment_name) == nullptr) {
    return Err{VaultError::config_not_found(std::string(project_name), std::string(environment_name))};
  }

  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  FileChanges changes(*fs_);
  // Moved aside rather than removed at once, so that a failed save can put it back.
  const std::string folder = config_dir(project_name, environment_name);
  if (fs_->exists(folder)) {
    if (auto removed = changes.remove(folder); !removed) {
      return removed;
    }
  }
  std::erase_if(project->environments,
                [&](const models::EnvironmentMeta& env) { return names_match(env.name, environment_name); });
  const bool project_emptied = project->environments.empty();
  if (project_emptied) {
    auto& projects = draft.get().projects;
    projects.erase(projects.begin() + (project - projects.data()));
  }
  if (auto saved = save_and_commit(*this, changes, draft, manifest, actor); !saved) {
    return saved;
  }
  if (project_emptied) {
    // Only an empty folder goes; one that still holds something stays, and that is no error.
    const std::string project_folder = project_dir(*this, project_name);
    if (fs_->exists(project_folder)) {
      (void)fs_->remove_empty_directory(project_folder);
    }
  }
  return Unit{};
}

}  // namespace tavrenok::vault
