#include "vault/other_versions.hpp"

#include <algorithm>
#include <optional>

#include "base/folder_walk.hpp"
#include "crypto/digest.hpp"
#include "crypto/envelopes.hpp"
#include "crypto/key.hpp"
#include "crypto/secure_memory.hpp"
#include "models/permissions.hpp"
#include "models/role.hpp"
#include "vault/change.hpp"
#include "vault/config_sealing.hpp"
#include "vault/look_ups.hpp"
#include "vault/sync_transfer_names.hpp"
#include "vault/vault_locks.hpp"
#include "vault/vault_paths.hpp"

namespace tavrenok::vault {

namespace {

// How the folder's configuration is sealed for the reader: under the vault key when the vault has a
// usable one, else in the reader's own file under their passphrase.
class Opener {
 public:
  Opener(const models::VaultManifest& manifest, Actor reader) : passphrase_(reader.passphrase) {
    if (!manifest.vault_key.empty()) key_ = crypto::Key::from_base64(manifest.vault_key);
  }

  bool is_configuration_file(std::string_view file_name, const models::VaultManifest& manifest) const {
    return vault::is_configuration_file(file_name, key_.has_value(), manifest);
  }

  std::optional<std::string> open(std::string_view sealed) const {
    auto opened = key_ ? crypto::decrypt_with_key(sealed, *key_) : crypto::decrypt(sealed, passphrase_);
    if (!opened) return std::nullopt;
    return std::move(*opened);
  }

 private:
  std::optional<crypto::Key> key_;
  std::string_view passphrase_;
};

bool is_entry_of(const models::ConfigEntry& entry, std::string_view project, std::string_view environment) {
  return vault::same_configuration(entry.project, entry.environment, project, environment);
}

}  // namespace

bool is_configuration_file(std::string_view file_name, bool usable_key,
                           const models::VaultManifest& manifest) {
  if (file_name == kSharedConfigFile) return true;
  if (usable_key) return false;
  return std::any_of(manifest.users.begin(), manifest.users.end(),
                     [&](const models::User& user) { return file_name == user_config_file(user.username); });
}

bool same_configuration(std::string_view project, std::string_view environment,
                        std::string_view other_project, std::string_view other_environment) {
  return same_folder(project, other_project) && same_folder(environment, other_environment);
}

Result<std::vector<FoundVersion>, VaultError> find_other_versions(const HeldVault& vault, ConfigName name,
                                                                  Actor reader,
                                                                  const models::VaultManifest& manifest,
                                                                  models::EntryParts parts) {
  const std::string folder = layout::config_folder(name);
  std::vector<FoundVersion> found;
  if (!vault.exists(folder)) return found;
  auto entries = vault.list_folder(folder);
  if (!entries) return pass_up(entries);
  const Opener opener(manifest, reader);
  // A project renamed in the per-user form, or by an older program, keeps the names its files were
  // written under, so an entry also belongs here when it carries the names of the folder's own
  // configuration; read only when needed.
  std::optional<std::optional<models::ConfigEntry>> current;
  auto belongs_here = [&](const models::ConfigEntry& entry) {
    if (is_entry_of(entry, name.project, name.environment)) return true;
    if (!current) {
      auto read = read_config(vault, name, reader, manifest, models::EntryParts::WithoutFlattened);
      current.emplace(read ? std::optional<models::ConfigEntry>(std::move(*read)) : std::nullopt);
    }
    return current->has_value() && is_entry_of(entry, (*current)->project, (*current)->environment);
  };
  for (const auto& file : *entries) {
    if (file.is_folder || is_temporary_name(file.name) || is_sync_transfer_name(file.name) ||
        opener.is_configuration_file(file.name, manifest)) {
      continue;
    }
    // Only a regular file of bounded size is read; a link, pipe or device is refused unread.
    const std::string file_name = base::join_path(folder, file.name);
    auto sealed = vault.read_file(file_name);
    if (!sealed) continue;
    auto opened = opener.open(*sealed);
    if (!opened) continue;
    auto entry = open_config_entry(*opened, parts);
    if (!entry || !belongs_here(*entry)) continue;
    // Made from the file's name and sealed text: it names no path, and a version whose file a sync
    // tool changed since the page saw it gets another id, so the page never resolves unseen text.
    auto id = crypto::short_digest_hex({file.name, *sealed});
    if (!id) return Err{VaultError::crypto_failed(id.error().message())};
    found.push_back({std::move(*id), file_name, std::move(*entry)});
  }
  std::sort(found.begin(), found.end(), [](const FoundVersion& a, const FoundVersion& b) {
    if (a.entry.updated_at != b.entry.updated_at) return a.entry.updated_at > b.entry.updated_at;
    return a.id < b.id;
  });
  return found;
}

Result<FoundVersion, VaultError> find_other_version(const HeldVault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    std::string_view id, models::EntryParts parts) {
  auto versions = find_other_versions(vault, name, reader, manifest, parts);
  if (!versions) return pass_up(versions);
  for (auto& version : *versions) {
    if (version.id == id) return std::move(version);
  }
  return Err{VaultError::version_not_found(std::string(name.project), std::string(name.environment))};
}

Result<StoredConfig, VaultError> discard_version(const Vault& vault, ConfigName name, std::string_view id,
                                                 OpenManifest& manifest, Actor actor,
                                                 std::optional<models::Timestamp> expected_updated_at) {
  Change change(vault, manifest, actor);
  if (auto begun = change.begin(models::Action::UpdateConfig); !begun) return pass_up(begun);
  const models::VaultManifest& draft = change.draft();
  if (auto refused = refuse_reader(name, actor, draft)) return Err{std::move(*refused)};
  auto version =
      find_other_version(change.held(), name, actor, draft, id, models::EntryParts::WithoutFlattened);
  if (!version) return pass_up(version);
  // Seen right after it was read: a version that changes from now on is not taken away.
  change.files().see(version->name);
  auto current = read_config(change.held(), name, actor, draft);
  if (!current) return pass_up(current);
  if (auto refused = refuse_changed_since(*current, expected_updated_at)) return Err{std::move(*refused)};
  if (auto removed = change.files().remove(version->name); !removed) return pass_up(removed);
  change.keep_files();
  StoredConfig stays{std::move(*current), {}};
  stays.documents = models::write_documents(stays.entry);
  return stays;
}

Result<std::vector<OtherVersion>, VaultError> Vault::other_versions(ConfigName name,
                                                                    const models::VaultManifest& manifest,
                                                                    Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) return pass_up(lock);
  if (auto refused = refuse_reader(name, reader, manifest)) return Err{std::move(*refused)};
  auto found = find_other_versions(*lock, name, reader, manifest, models::EntryParts::All);
  if (!found) return pass_up(found);
  std::vector<OtherVersion> versions;
  versions.reserve(found->size());
  for (auto& version : *found) {
    versions.push_back({std::move(version.id), version.entry.updated_at, version.entry.flattened.size()});
  }
  return versions;
}

Result<models::ConfigEntry, VaultError> Vault::get_other_version(ConfigName name, std::string_view id,
                                                                 const models::VaultManifest& manifest,
                                                                 Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) return pass_up(lock);
  if (auto refused = refuse_reader(name, reader, manifest)) return Err{std::move(*refused)};
  auto version = find_other_version(*lock, name, reader, manifest, id, models::EntryParts::All);
  if (!version) return pass_up(version);
  return std::move(version->entry);
}

}  // namespace tavrenok::vault
