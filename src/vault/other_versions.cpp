/*
 * Lists the files beside a configuration's file that open as an entry belonging to that
 * configuration, and gives each an id made from its name and bytes. find_other_versions does the
 * reading under a hold the caller already has, and find_other_version runs it again and picks one
 * by id. The Vault methods take the read lock and check the reader first. discard_version works
 * inside a Change, so the lookup, the re-read of the current configuration and the removal share
 * one hold. Opener decides whether files open under the vault key or the reader's passphrase.
 */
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
  // Only a non-empty vault_key is decoded; with an empty one key_ stays empty and every file is
  // opened under the reader's passphrase instead.
  Opener(const models::VaultManifest& manifest, Actor reader) : passphrase_(reader.passphrase) {
    if (!manifest.vault_key.empty()) key_ = crypto::Key::from_base64(manifest.vault_key);
  }

  bool is_configuration_file(std::string_view file_name, const models::VaultManifest& manifest) const {
    return vault::is_configuration_file(file_name, key_.has_value(), manifest);
  }

  bool usable_key() const { return key_.has_value(); }

  std::optional<std::string> open(std::string_view sealed) const {
    // One way is tried per file: a present key excludes the passphrase, so a file sealed the other
    // way fails to open and is treated as no version.
    auto opened = key_ ? crypto::decrypt_with_key(sealed, *key_) : crypto::decrypt(sealed, passphrase_);
    if (!opened) return std::nullopt;
    return std::move(*opened);
  }

 private:
  std::optional<crypto::Key> key_;
  std::string_view passphrase_;
};

}  // namespace

bool is_configuration_file(std::string_view file_name, bool usable_key,
                           const models::VaultManifest& manifest) {
  // The shared configuration file is excluded in either form; members' own files are excluded only
  // without a usable key, where each is a configuration file in its own right.
  if (file_name == kSharedConfigFile) return true;
  if (usable_key) return false;
  // For N listed users, each candidate name is compared against up to N generated file names.
  return std::any_of(manifest.users.begin(), manifest.users.end(),
                     [&](const models::User& user) { return file_name == user_config_file(user.username); });
}

Result<std::vector<FoundVersion>, VaultError> find_other_versions(const HeldVault& vault, ConfigName name,
                                                                  Actor reader,
                                                                  const models::VaultManifest& manifest,
                                                                  models::EntryParts parts,
                                                                  UnopenedFiles* unopened) {
  const std::string folder = layout::config_folder(name);
  std::vector<FoundVersion> found;
  // A configuration without a folder has no other versions: the result is an empty list, not an
  // error.
  if (!vault.exists(folder)) return found;
  auto entries = vault.list_folder(folder);
  if (!entries) return pass_up(entries);
  const Opener opener(manifest, reader);
  // Checked only after opening, because the project and environment an entry names are known only
  // once it is decrypted.
  const auto belongs_here = [&](const models::ConfigEntry& entry) {
    return belongs_in(vault, name, entry.project, entry.environment, opener.usable_key());
  };
  for (const auto& file : *entries) {
    // Name checks come before any read, so folders, temporary files, sync transfers and
    // configuration files cost no read or decryption.
    if (file.is_folder || is_temporary_name(file.name) || is_sync_transfer_name(file.name) ||
        opener.is_configuration_file(file.name, manifest)) {
      continue;
    }
    // Only what may be a configuration file the program wrote is read; a link, pipe or device is
    // refused unread.
    const std::string file_name = base::join_path(folder, file.name);
    if (pass_over(file, file_name, WrittenKind::Config, unopened)) continue;
    auto sealed = vault.read_file(file_name);
    std::optional<models::ConfigEntry> entry;
    // A failed read, a failed opening and an unparsable entry end alike: entry stays empty and the
    // loop moves on after recording the attempt.
    if (auto opened = sealed ? opener.open(*sealed) : std::nullopt) {
      if (auto read = open_config_entry(*opened, parts)) entry = std::move(*read);
    }
    // Runs before the belonging check, so a file is recorded by whether it opened, not by whether
    // it was kept.
    remember_tried(unopened, file, file_name, entry.has_value());
    if (!entry || !belongs_here(*entry)) continue;
    // Made from the file's name and sealed text: it names no path, and a version whose file a sync
    // tool changed since the page saw it gets another id, so the page never resolves unseen text.
    auto id = crypto::short_digest_hex({file.name, *sealed});
    // A digest failure aborts the whole listing rather than dropping one version.
    if (!id) return Err{VaultError::crypto_failed(id.error().message())};
    found.push_back({std::move(*id), file_name, std::move(*entry), std::move(*sealed)});
  }
  // Newest first; equal updated_at values fall back to ascending id, so versions stamped alike
  // with ids "b7…" and "3c…" list as "3c…" then "b7…" on every call.
  std::sort(found.begin(), found.end(), [](const FoundVersion& a, const FoundVersion& b) {
    if (a.entry.updated_at != b.entry.updated_at) return a.entry.updated_at > b.entry.updated_at;
    return a.id < b.id;
  });
  return found;
}

Result<FoundVersion, VaultError> find_other_version(const HeldVault& vault, ConfigName name, Actor reader,
                                                    const models::VaultManifest& manifest,
                                                    std::string_view id, models::EntryParts parts,
                                                    UnopenedFiles* unopened) {
  // Each lookup lists and opens the whole folder again; an id matches only while the file's name
  // and bytes are those it was made from.
  auto versions = find_other_versions(vault, name, reader, manifest, parts, unopened);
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
  // The change is begun before any read, so the lookup below and the removal happen under the same
  // hold.
  if (auto begun = change.begin(models::Action::UpdateConfig); !begun) return pass_up(begun);
  const models::VaultManifest& draft = change.draft();
  if (auto refused = refuse_reader(name, actor, draft)) return Err{std::move(*refused)};
  // Flattened values are not needed to discard, so the entry is opened without them.
  auto version = find_other_version(change.held(), name, actor, draft, id,
                                    models::EntryParts::WithoutFlattened, &manifest.unopened);
  if (!version) return pass_up(version);
  // Seen as it was read: a version that changed since is not taken away.
  change.files().saw(version->name, std::move(version->sealed));
  auto current = read_config(change.held(), name, actor, draft);
  // Only a DamagedConfig error lets the discard go on; any other failure to read the current
  // configuration stops it before anything is removed.
  const bool damaged = !current && current.error().kind() == VaultErrorKind::DamagedConfig;
  if (!current && !damaged) return pass_up(current);
  // A damaged configuration has no "updated_at": the page cannot have shown the one it holds now.
  if (damaged && expected_updated_at) return Err{VaultError::changed_since_opened()};
  if (!damaged) {
    // With an intact current configuration, its updated_at is compared with the one the caller
    // saw.
    if (auto refused = refuse_changed_since(*current, expected_updated_at)) return Err{std::move(*refused)};
  }
  // The removal happens only after every check above has passed.
  if (auto removed = change.files().remove(version->name); !removed) return pass_up(removed);
  change.keep_files();
  if (damaged) {
    // A damaged configuration comes back as its name alone, marked damaged, with no entry content
    // or documents.
    StoredConfig stays;
    stays.entry.project = std::string(name.project);
    stays.entry.environment = std::string(name.environment);
    stays.damaged = true;
    return stays;
  }
  StoredConfig stays{std::move(*current), {}};
  // The documents are written from the entry as it was just read, not from anything the caller
  // sent.
  stays.documents = models::write_documents(stays.entry);
  return stays;
}

Result<std::vector<OtherVersion>, VaultError> Vault::other_versions(ConfigName name, OpenManifest& manifest,
                                                                    Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) return pass_up(lock);
  // Permission is checked after the lock is taken and before any file is listed.
  if (auto refused = refuse_reader(name, reader, manifest)) return Err{std::move(*refused)};
  auto found =
      find_other_versions(*lock, name, reader, manifest, models::EntryParts::All, &manifest.unopened);
  if (!found) return pass_up(found);
  std::vector<OtherVersion> versions;
  versions.reserve(found->size());
  for (auto& version : *found) {
    // Only the id, the timestamp and the number of flattened values leave this method; the entries
    // and sealed bytes are dropped.
    versions.push_back({std::move(version.id), version.entry.updated_at, version.entry.flattened.size()});
  }
  return versions;
}

Result<models::ConfigEntry, VaultError> Vault::get_other_version(ConfigName name, std::string_view id,
                                                                 OpenManifest& manifest, Actor reader) const {
  auto lock = lock_for_reading(*this);
  if (!lock) return pass_up(lock);
  if (auto refused = refuse_reader(name, reader, manifest)) return Err{std::move(*refused)};
  auto version =
      find_other_version(*lock, name, reader, manifest, id, models::EntryParts::All, &manifest.unopened);
  if (!version) return pass_up(version);
  return std::move(version->entry);
}

}  // namespace tavrenok::vault
