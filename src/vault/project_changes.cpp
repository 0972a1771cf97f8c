#include <algorithm>

#include "base/unicode_text.hpp"
#include "vault/change.hpp"
#include "vault/look_ups.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/name_check.hpp"

namespace tavrenok::vault {

Status<VaultError> Vault::rename_project(std::string_view old_name, std::string_view new_name,
                                         OpenManifest& manifest, Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(); !begun) {
    return begun;
  }
  models::VaultManifest& draft = change.draft();
  if (auto acting = require_permission(draft, actor, models::Action::RenameProject); !acting) {
    return pass_up(acting);
  }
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
  if (project == nullptr) {
    return Err{VaultError::config_not_found(std::string(old_name), {})};
  }
  for (const auto& other : draft.projects) {
    if (&other != project && names_match(other.name, trimmed)) {
      return Err{VaultError::user_already_exists("A project named '" + trimmed + "' already exists")};
    }
  }

  const std::string old_dir = project_dir(old_name);
  const std::string new_dir = project_dir(trimmed);
  bool move_folder = false;
  if (old_dir != new_dir) {
    // Another listed project may use that folder without it being on disk now (a name that the
    // manifest tells apart but that lower-cases alike); sharing it would let one overwrite the other.
    for (const auto& other : draft.projects) {
      if (&other != project && project_dir(other.name) == new_dir) {
        return Err{VaultError::access_refused("Target project directory already exists on disk")};
      }
    }
    if (fs_->exists(old_dir)) {
      if (fs_->exists(new_dir)) {
        return Err{VaultError::access_refused("Target project directory already exists on disk")};
      }
      move_folder = true;
    }
  }
  // With the folder under neither name, the configurations would stay unreachable under the new one.
  // Under the new name only, an earlier rename moved it and was stopped before its copy was written.
  if (!move_folder && !fs_->exists(new_dir)) {
    return Err{VaultError::io_failed("the folder of project '" + project->name + "' is missing")};
  }
  project->name = trimmed;
  auto sealed = seal_manifest(draft, actor.passphrase);
  if (!sealed) {
    return pass_up(sealed);
  }
  if (move_folder) {
    if (auto moved = change.files().rename(old_dir, new_dir); !moved) {
      return moved;
    }
  }
  return change.finish(std::move(*sealed));
}

Status<VaultError> Vault::delete_environment(ConfigName name, OpenManifest& manifest, Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(); !begun) {
    return begun;
  }
  models::VaultManifest& draft = change.draft();
  if (auto acting = require_permission(draft, actor, models::Action::DeleteEnvironment); !acting) {
    return pass_up(acting);
  }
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
  const std::string folder = config_dir(name);
  if (fs_->exists(folder)) {
    if (auto removed = change.files().remove(folder); !removed) {
      return removed;
    }
  }
  if (auto finished = change.finish(std::move(*sealed)); !finished) {
    return finished;
  }
  if (project_emptied) {
    // Only an empty folder goes; one that still holds something stays, and that is no error.
    const std::string project_folder = project_dir(name.project);
    if (fs_->exists(project_folder)) {
      (void)fs_->remove_empty_directory(project_folder);
    }
  }
  return Unit{};
}

}  // namespace tavrenok::vault
