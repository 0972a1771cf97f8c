#include <algorithm>
#include <optional>

#include "crypto/envelopes.hpp"
#include "crypto/secure_memory.hpp"
#include "models/role.hpp"
#include "vault/name_check.hpp"
#include "vault/unicode_text.hpp"
#include "vault/vault_internals.hpp"
#include "vault/worker_pool.hpp"

namespace tavrenok::vault {

namespace {

constexpr const char* kOnlyAdmin = "Only Admin can manage users";

// One of the acting admin's per-user files, opened and sealed again for the new user.
struct Reseal {
  const models::ProjectMeta* project;
  const models::EnvironmentMeta* environment;
  std::optional<Result<std::string, VaultError>> sealed;  // nothing when the admin has no such file
};

}  // namespace

Result<models::User, VaultError> Vault::add_user(std::string_view new_username, models::Role role,
                                                 std::string_view new_passphrase,
                                                 models::VaultManifest& manifest,
                                                 std::string_view acting_username,
                                                 std::string_view acting_passphrase) const {
  auto acting = require_admin(manifest, acting_username, acting_passphrase, kOnlyAdmin);
  if (!acting) {
    return Err{std::move(acting).error()};
  }
  if (auto refusal = name_refusal(NameKind::User, new_username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  std::string stored = lower_case(new_username);
  for (const auto& user : manifest.users) {
    if (user.username == stored) {
      return Err{VaultError::user_already_exists(std::string(new_username))};
    }
  }
  auto made = make_user(std::move(stored), role, new_passphrase);
  if (!made) {
    return Err{std::move(made).error()};
  }
  const models::User user = std::move(*made);

  auto lock = VaultInternals::lock_for_change(*this);
  if (!lock) {
    return Err{std::move(lock).error()};
  }
  FileChanges changes(*fs_);
  ManifestDraft draft(manifest);
  draft.get().users.push_back(user);

  std::vector<Reseal> work;
  if (draft.get().vault_key.empty()) {
    for (const auto& project : draft.get().projects) {
      for (const auto& environment : project.environments) {
        if (models::can_access_environment(role, environment.name) &&
            !refuse_names(project.name, environment.name)) {
          work.push_back({&project, &environment, std::nullopt});
        }
      }
    }
  }
  // Every re-sealed file costs two derivations and each manifest copy one; they are independent,
  // so they run side by side. The files are then written in order (re-sealed files, the new
  // user's copy, the acting user's copy), and the first failure in that order is the one reported.
  std::optional<Result<std::string, VaultError>> new_copy;
  std::optional<Result<std::string, VaultError>> acting_copy;
  run_parallel(work.size() + 2, [&](std::size_t i) {
    if (i == work.size()) {
      new_copy = VaultInternals::seal_manifest(draft.get(), new_passphrase);
      return;
    }
    if (i == work.size() + 1) {
      acting_copy = VaultInternals::seal_manifest(draft.get(), acting_passphrase);
      return;
    }
    Reseal& item = work[i];
    const std::string path = user_config_path(item.project->name, item.environment->name, acting_username);
    if (!fs_->exists(path)) {
      return;
    }
    auto text = VaultInternals::read_text(*this, path);
    if (!text) {
      item.sealed = Err{std::move(text).error()};
      return;
    }
    auto opened = crypto::decrypt(*text, acting_passphrase);
    if (!opened) {
      item.sealed = Err{VaultError::invalid_passphrase()};
      return;
    }
    crypto::WipeOnExit wipe_text(*opened);
    auto sealed = crypto::encrypt(*opened, new_passphrase);
    if (!sealed) {
      item.sealed = Err{VaultError::crypto_failed(sealed.error().message())};
      return;
    }
    item.sealed = std::move(*sealed);
  });
  for (auto& item : work) {
    if (!item.sealed) {
      continue;
    }
    if (!*item.sealed) {
      return Err{std::move(*item.sealed).error()};
    }
    if (auto folder = changes.create_directories(config_dir(item.project->name, item.environment->name));
        !folder) {
      return Err{std::move(folder).error()};
    }
    if (auto written = changes.write_file(
            user_config_path(item.project->name, item.environment->name, user.username), **item.sealed);
        !written) {
      return Err{std::move(written).error()};
    }
  }
  for (auto [copy, name] :
       {std::pair{&new_copy, std::string_view(user.username)}, {&acting_copy, acting_username}}) {
    if (!**copy) {
      return Err{std::move(**copy).error()};
    }
    if (auto written = changes.write_file(manifest_path(name), ***copy); !written) {
      return Err{std::move(written).error()};
    }
  }
  changes.commit();
  draft.commit_to(manifest);
  return user;
}

Status<VaultError> Vault::remove_user(std::string_view username, models::VaultManifest& manifest,
                                      std::string_view acting_username,
                                      std::string_view acting_passphrase) const {
  auto acting = require_admin(manifest, acting_username, acting_passphrase, kOnlyAdmin);
  if (!acting) {
    return Err{std::move(acting).error()};
  }
  const std::string stored = lower_case(username);
  ManifestDraft draft(manifest);
  auto& users = draft.get().users;
  auto target =
      std::find_if(users.begin(), users.end(), [&](const models::User& u) { return u.username == stored; });
  if (target == users.end()) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  // A name not in the manifest is simply not found; a stored one that could not be part of a
  // file name must still never reach a path.
  if (auto refusal = name_refusal(NameKind::User, stored)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  if (target->role == models::Role::Admin &&
      std::count_if(users.begin(), users.end(),
                    [](const models::User& u) { return u.role == models::Role::Admin; }) < 2) {
    return Err{VaultError::access_refused("Cannot remove the last admin")};
  }
  const bool removes_self = target->username == acting_username;
  users.erase(target);

  auto lock = VaultInternals::lock_for_change(*this);
  if (!lock) {
    return Err{std::move(lock).error()};
  }
  FileChanges changes(*fs_);
  for (const auto& project : draft.get().projects) {
    for (const auto& environment : project.environments) {
      if (refuse_names(project.name, environment.name)) {
        continue;  // such a name never had a folder
      }
      const std::string path = user_config_path(project.name, environment.name, stored);
      if (fs_->exists(path)) {
        if (auto removed = changes.remove(path); !removed) {
          return removed;
        }
      }
    }
  }
  const std::string copy = manifest_path(stored);
  if (fs_->exists(copy)) {
    if (auto removed = changes.remove(copy); !removed) {
      return removed;
    }
  }
  // An admin who removed themself has no copy left to write, and no other user's copy may be.
  if (removes_self) {
    changes.commit();
    draft.commit_to(manifest);
    return Unit{};
  }
  return VaultInternals::save_and_commit(*this, changes, draft, manifest, acting_username, acting_passphrase);
}

}  // namespace tavrenok::vault
