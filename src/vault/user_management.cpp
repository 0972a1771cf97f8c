#include <algorithm>
#include <optional>

#include "base/secret_wipe.hpp"
#include "base/unicode_text.hpp"
#include "crypto/envelopes.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "models/timestamp.hpp"
#include "vault/change.hpp"
#include "vault/config_sealing.hpp"
#include "vault/look_ups.hpp"
#include "vault/manifest_sealing.hpp"
#include "vault/name_check.hpp"
#include "vault/text_reading.hpp"
#include "vault/user_record.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"
#include "vault/worker_pool.hpp"

namespace tavrenok::vault {

namespace {

// One of the acting admin's per-user files, to open and seal again for the new user.
struct Reseal {
  const models::ProjectMeta* project;
  const models::EnvironmentMeta* environment;
  std::optional<Result<std::string, VaultError>> sealed;  // nothing when the admin has no such file
};

// Everything an addition writes, sealed before the first file is touched.
struct NewUserFiles {
  std::vector<Reseal> reseals;
  std::optional<Result<std::string, VaultError>> new_copy;
  std::optional<Result<std::string, VaultError>> acting_copy;
};

// The acting admin's files that the new role may read; none in the shared-key form, where every
// user opens config.enc with the vault key their copy carries.
std::vector<Reseal> plan_reseals(const models::VaultManifest& manifest, models::Role role) {
  std::vector<Reseal> work;
  if (!manifest.vault_key.empty()) {
    return work;
  }
  for (const auto& project : manifest.projects) {
    for (const auto& environment : project.environments) {
      if (models::can_access_environment(role, environment.name) &&
          !refuse_names({project.name, environment.name})) {
        work.push_back({&project, &environment, std::nullopt});
      }
    }
  }
  return work;
}

Result<std::string, VaultError> reseal(const HeldVault& vault, const std::string& name, Actor acting,
                                       std::string_view new_passphrase) {
  auto opened = open_under_passphrase(vault, name, acting.passphrase);
  if (!opened) {
    return pass_up(opened);
  }
  base::WipeOnExit wipe_text(*opened);
  auto sealed = crypto::encrypt(*opened, new_passphrase);
  if (!sealed) {
    return Err{VaultError::crypto_failed(sealed.error().message())};
  }
  return std::move(*sealed);
}

// Every re-sealed file costs two derivations and each manifest copy one; they are independent,
// so they run side by side.
void seal_new_user_files(const HeldVault& vault, const models::VaultManifest& draft, Actor acting,
                         std::string_view new_passphrase, NewUserFiles& files) {
  auto& work = files.reseals;
  run_parallel(work.size() + 2, [&](std::size_t i) {
    if (i == work.size()) {
      files.new_copy = seal_manifest(draft, new_passphrase);
      return;
    }
    if (i == work.size() + 1) {
      files.acting_copy = seal_manifest(draft, acting.passphrase);
      return;
    }
    Reseal& item = work[i];
    const std::string name =
        layout::user_config({item.project->name, item.environment->name}, acting.username);
    if (vault.exists(name)) {
      item.sealed = reseal(vault, name, acting, new_passphrase);
    }
  });
}

// Writes in order the re-sealed files, the acting user's copy and then the new user's copy: a stop
// at any point never leaves a user who can unlock but whom the acting admin does not list. The
// first failure in that order is the one reported.
Status<VaultError> write_new_user_files(Change& change, NewUserFiles& files, std::string_view new_username) {
  for (auto& item : files.reseals) {
    if (!item.sealed) {
      continue;
    }
    if (!*item.sealed) {
      return pass_up(*item.sealed);
    }
    const ConfigName name{item.project->name, item.environment->name};
    if (auto folder = change.files().create_directories(layout::config_folder(name)); !folder) {
      return pass_up(folder);
    }
    if (auto written = change.files().write_file(layout::user_config(name, new_username), **item.sealed);
        !written) {
      return written;
    }
  }
  if (!*files.acting_copy) {
    return pass_up(*files.acting_copy);
  }
  if (!*files.new_copy) {
    return pass_up(*files.new_copy);
  }
  if (auto written = change.write_copy(std::move(**files.acting_copy)); !written) {
    return written;
  }
  return change.files().write_file(manifest_file(new_username), **files.new_copy);
}

}  // namespace

Result<models::User, VaultError> Vault::add_user(std::string_view new_username, models::Role role,
                                                 std::string_view new_passphrase, OpenManifest& manifest,
                                                 Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(models::Action::ManageUsers); !begun) {
    return pass_up(begun);
  }
  models::VaultManifest& draft = change.draft();
  if (auto refusal = new_name_refusal(NameKind::User, new_username)) {
    return Err{VaultError::access_refused(std::move(*refusal))};
  }
  std::string stored = base::lower_case(new_username);
  // Another admin's addition may not be in this admin's list yet; its copy is in the folder. A
  // listed user without a copy is an addition stopped before its last file step: nobody can unlock
  // as them, so they are added again in full.
  const bool has_copy = change.held().exists(manifest_file(stored));
  if (has_copy && (find_user(draft, stored) != nullptr || !change.members().is_removed(stored))) {
    return Err{VaultError::user_already_exists(std::string(new_username))};
  }
  std::erase_if(draft.users, [&stored](const models::User& u) { return u.username == stored; });
  auto made = make_user(std::move(stored), role, new_passphrase);
  if (!made) {
    return pass_up(made);
  }
  const models::User user = std::move(*made);
  if (!draft.vault_key.empty()) {
    change.members().record(draft.users, {user, false, models::now_utc(), 0, {}});
    draft.members_counter = change.members().counter();
  }
  draft.users.push_back(user);

  NewUserFiles files{plan_reseals(draft, role), std::nullopt, std::nullopt};
  seal_new_user_files(change.held(), draft, actor, new_passphrase, files);
  if (!draft.vault_key.empty()) {
    if (auto written = write_members(change.files(), change.members(), draft.vault_key); !written) {
      return pass_up(written);
    }
  }
  if (auto written = write_new_user_files(change, files, user.username); !written) {
    return pass_up(written);
  }
  change.commit();
  return user;
}

Status<VaultError> Vault::remove_user(std::string_view username, OpenManifest& manifest, Actor actor) const {
  Change change(*this, manifest, actor);
  if (auto begun = change.begin(models::Action::ManageUsers); !begun) {
    return begun;
  }
  models::VaultManifest& draft = change.draft();
  const HeldVault& held = change.held();
  const std::string stored = base::lower_case(username);
  auto& users = draft.users;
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
  const bool removes_self = target->username == actor.username;
  if (!draft.vault_key.empty()) {
    models::User removed;
    removed.username = stored;
    change.members().record(users, {std::move(removed), true, models::now_utc(), 0, *target});
    draft.members_counter = change.members().counter();
  }
  users.erase(target);
  // An admin who removes themself has no copy left to write, and no other user's copy may be.
  std::optional<Result<std::string, VaultError>> sealed;
  if (!removes_self) {
    sealed = seal_manifest(draft, actor.passphrase);
    if (!*sealed) {
      return pass_up(*sealed);
    }
  }

  FileChanges& changes = change.files();
  // Written first: a stop after it leaves the user removed, whatever copy of theirs remains.
  if (!draft.vault_key.empty()) {
    if (auto written = write_members(changes, change.members(), draft.vault_key); !written) {
      return written;
    }
  }
  for (const auto& project : draft.projects) {
    for (const auto& environment : project.environments) {
      if (refuse_names({project.name, environment.name})) {
        continue;  // such a name never had a folder
      }
      const std::string own = layout::user_config({project.name, environment.name}, stored);
      if (held.exists(own)) {
        if (auto removed = changes.remove(own); !removed) {
          return removed;
        }
      }
    }
  }
  const std::string copy = manifest_file(stored);
  if (held.exists(copy)) {
    if (auto removed = changes.remove(copy); !removed) {
      return removed;
    }
  }
  if (removes_self) {
    change.commit();
    return Unit{};
  }
  return change.finish(std::move(**sealed));
}

namespace {

// The record as the repairer's list makes it: every other name the record holds, and every other
// user with a copy in the folder, removed; every event above the record's and the copy's counters.
Result<MembersRecord, VaultError> repaired_record(const HeldVault& held, MembersRecord record,
                                                  const models::VaultManifest& manifest) {
  auto entries = held.list_folder("");
  if (!entries) {
    return pass_up(entries);
  }
  std::vector<std::string> others;
  for (const auto& entry : record.names) others.push_back(entry.first);
  for (const auto& entry : *entries) {
    const auto owner = manifest_owner(entry.name);
    if (owner && !name_refusal(NameKind::User, *owner)) others.emplace_back(*owner);
  }
  record.seen = manifest.members_counter;
  const auto now = models::now_utc();
  for (const auto& name : others) {
    if (find_user(manifest, name) == nullptr && !record.is_removed(name)) {
      models::User removed;
      removed.username = name;
      record.record(manifest.users, {std::move(removed), true, now, 0, {}});
    }
  }
  for (const auto& user : manifest.users) record.record(manifest.users, {user, false, now, 0, {}});
  return record;
}

}  // namespace

Result<OpenManifest, VaultError> Vault::repair_members(std::string_view username,
                                                       std::string_view passphrase) const {
  if (name_refusal(NameKind::User, username)) {
    return Err{VaultError::user_not_found(std::string(username))};
  }
  auto lock = lock_for_change(*this);
  if (!lock) {
    return pass_up(lock);
  }
  const HeldVault& held = *lock;
  const std::string copy = manifest_file(username);
  auto opened = open_user_copy(held, username, passphrase);
  if (!opened) {
    return pass_up(opened);
  }
  OpenManifest& manifest = *opened;
  const auto fail = [&manifest](VaultError error) -> Result<OpenManifest, VaultError> {
    base::wipe(manifest.vault_key);
    return Err{std::move(error)};
  };
  if (manifest.vault_key.empty()) {
    return fail(VaultError::access_refused("This vault keeps no members record"));
  }
  auto members = read_members(held, manifest.vault_key, nullptr, DamagedRecord::PassOver);
  if (!members) {
    return fail(std::move(members).error());
  }
  // What opened of the record and is newer than the copy holds over it: a removal, an addition, a
  // role or passphrase given since.
  MembersRecord newer;
  for (const auto& [name, event] : members->names) {
    if (event.counter > manifest.members_counter) newer.names.emplace(name, event);
  }
  if (newer.is_removed(username)) {
    return fail(VaultError::user_not_found(std::string(username)));
  }
  newer.apply_to(manifest.users);
  if (auto acting = require_permission(manifest, {username, passphrase}, models::Action::ManageUsers);
      !acting) {
    return fail(std::move(acting).error());
  }
  if (!members->damaged && check_members(*members, manifest.members_counter)) {
    return fail(VaultError::access_refused("The members record opens and needs no repair"));
  }
  auto repaired = repaired_record(held, std::move(*members), manifest);
  if (!repaired) {
    return fail(std::move(repaired).error());
  }
  manifest.members_counter = repaired->counter();
  auto resealed = seal_manifest(manifest, passphrase);
  if (!resealed) {
    return fail(std::move(resealed).error());
  }
  FileChanges changes(held);
  // Whatever is at the record's name goes, a folder too; a link is neither followed nor taken away.
  if (repaired->damaged) {
    if (auto removed = changes.remove(std::string(kMembersFile)); !removed) {
      return fail(std::move(removed).error());
    }
  }
  if (auto written = write_members(changes, *repaired, manifest.vault_key); !written) {
    return fail(std::move(written).error());
  }
  if (auto written = changes.write_file(copy, *resealed); !written) {
    return fail(std::move(written).error());
  }
  changes.commit();
  manifest.sealed_copy = std::move(*resealed);
  return std::move(manifest);
}

}  // namespace tavrenok::vault
